#include "win/Application.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Win {
namespace {

// Both never destroyed: a diagnostic may come from whatever runs while the process ends (a
// backend closed at exit, an X error on its connection).
std::string& Name() {
  static std::string& name = *new std::string(program_invocation_short_name);
  return name;
}

std::string& Class() {
  static std::string& windowClass = *new std::string(kDefaultWindowClass);
  return windowClass;
}

std::string& Parent() {
  static std::string& parent = *new std::string;
  return parent;
}

TDiagnosticSink& Sink() {
  static TDiagnosticSink& sink = *new TDiagnosticSink;
  return sink;
}

}  // namespace

std::string_view ApplicationName() { return Name(); }

void SetApplicationName(std::string name) { Name() = std::move(name); }

std::string_view WindowClass() { return Class(); }

void SetWindowClass(std::string windowClass) {
  Class() = windowClass.empty() ? std::string(kDefaultWindowClass) : std::move(windowClass);
}

std::string_view ParentWindow() { return Parent(); }

void SetParentWindow(std::string parent) { Parent() = std::move(parent); }

std::optional<unsigned long> XWindowIdOf(const std::string& parent) {
  if (parent.empty() || parent[0] == '-' || parent[0] == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long id = std::strtoul(parent.c_str(), &end, 0);
  if (errno != 0 || end != parent.c_str() + parent.size() || id == 0 || id > 0x1FFFFFFFul) return std::nullopt;
  return id;
}

void SetDiagnosticSink(TDiagnosticSink sink) { Sink() = std::move(sink); }

void Diagnostic(std::string_view message) {
  if (const TDiagnosticSink& sink = Sink()) {
    sink(message);
    return;
  }
  // One write, so a line is never split by another thread's output.
  std::string line = Name();
  line += ": ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace Win
