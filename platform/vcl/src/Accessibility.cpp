#include "vcl/Accessibility.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "edita/InstallDirs.h"
#include "win/Application.h"
#include "win/ModuleFolders.h"

namespace Vcl {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool On(const std::string& value) { return !value.empty() && value != "0"; }

// A module lies beside this library in the build tree, and in the packages' folder under it in an
// installed tree; "" when it is in neither.
std::string ModulePath(const char* file) {
  const std::string here = Win::ModuleFolder(reinterpret_cast<const void*>(&ModulePath));
  if (here.empty()) return file;  // the loader's own search
  for (const std::string& folder : {here, here + "/" EDITA_PACKAGEDIR_FROM_LIBDIR})
    if (access((folder + "/" + file).c_str(), F_OK) == 0) return folder + "/" + file;
  return "";
}

}  // namespace

TAccessibility& Accessibility() {
  static TAccessibility& hub = *new TAccessibility;
  return hub;
}

void TAccessibility::SetSpeechOption(const char* value) {
  FSpeechOptionSet = value != nullptr;
  FSpeechOption = value != nullptr ? value : "";
}

bool TAccessibility::SpeechRequested() const {
  return On(FSpeechOptionSet ? FSpeechOption : Env("EDITA_SPEECH"));
}

std::string TAccessibility::VoiceOverride() const {
  const std::string value = FSpeechOptionSet ? FSpeechOption : Env("EDITA_SPEECH");
  if (!On(value) || value == "1") return "";
  bool name = value.size() <= 40;
  for (const char c : value)
    name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '_');
  if (name) return value;
  static bool noted = false;
  if (!noted) {
    noted = true;
    std::string shown;
    for (const char c : value.substr(0, 60)) shown += c >= 0x20 && c < 0x7F ? c : '?';
    Win::Diagnostic("EDITA_SPEECH names no espeak-ng voice: '" + shown +
                    "' (up to 40 letters, digits, '-', '+' and '_'): the captions' language speaks");
  }
  return "";
}

namespace {
// A session bus is named, and where it names a socket file that file is there (a program may
// name one that fails at once, to keep libraries from starting a bus).
bool SessionBusNamed() {
  const std::string address = Env("DBUS_SESSION_BUS_ADDRESS");
  if (address.empty()) return false;
  constexpr std::string_view kPath = "unix:path=";
  if (address.rfind(kPath, 0) != 0) return true;
  const std::string path = address.substr(kPath.size(), address.find_first_of(",;") - kPath.size());
  return access(path.c_str(), F_OK) == 0;
}

bool AtSpiRequested() {
  const std::string a11y = Env("EDITA_A11Y");
  if (!a11y.empty()) return On(a11y);
  return SessionBusNamed();
}
}  // namespace

bool TAccessibility::Requested() { return SpeechRequested() || AtSpiRequested() || !FModules.empty(); }

void TAccessibility::Load(const char* file, const char* entry, bool quiet, TAccessibilityModule*& slot) {
  const std::string path = ModulePath(file);
  if (path.empty()) {
    if (quiet) return;
    Win::Diagnostic(std::string("cannot load ") + file + ": it is neither beside " +
                    Win::ModuleFolder(reinterpret_cast<const void*>(&ModulePath)) + " nor in its " +
                    EDITA_PACKAGEDIR_FROM_LIBDIR + " folder");
    return;
  }
  // Never unloaded: a module may keep threads and process-wide state of its libraries.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    Win::Diagnostic(std::string("cannot load ") + file + ": " + dlerror());
    return;
  }
  using TCreate = TAccessibilityModule* (*)();
  const auto create = reinterpret_cast<TCreate>(dlsym(module, entry));
  if (create == nullptr) {
    Win::Diagnostic(path + " has no " + entry);
    return;
  }
  slot = create();  // null: the module has nothing to do here (no accessibility bus enabled)
  if (slot != nullptr) FModules.push_back(slot);
}

const std::vector<TAccessibilityModule*>& TAccessibility::Modules() {
  if (!FSpeechTried && SpeechRequested()) {
    FSpeechTried = true;
    Load("libedita_speech.so", "EditaCreateSpeechModule", false, FSpeech);
  }
  if (!FAtSpiTried && AtSpiRequested()) {
    FAtSpiTried = true;
    // Looked for without a word where the session merely has a bus: a tree may lack the bridge.
    Load("libedita_atspi.so", "EditaCreateAtSpiModule", Env("EDITA_A11Y").empty(), FAtSpi);
  }
  return FModules;
}

void TAccessibility::FormShown(TForm& form) {
  for (TAccessibilityModule* m : Modules()) m->FormShown(form);
}

void TAccessibility::FormHidden(TForm& form) {
  for (TAccessibilityModule* m : Modules()) m->FormHidden(form);
}

void TAccessibility::TextChanged(TControl& control, const String& before) {
  for (TAccessibilityModule* m : Modules()) m->TextChanged(control, before);
}

void TAccessibility::Pressed(TControl& control, bool down) {
  for (TAccessibilityModule* m : Modules()) m->Pressed(control, down);
}

void TAccessibility::Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind) {
  Modules();
  if (FSpeech == nullptr || !SpeechRequested()) return;
  const std::string override = VoiceOverride();
  FSpeech->Announce(textUtf8, override.empty() ? voice : std::string_view(override), kind);
}

void TAccessibility::Finish(int timeoutMs) {
  for (TAccessibilityModule* m : FModules) m->Finish(timeoutMs);
}

}  // namespace Vcl
