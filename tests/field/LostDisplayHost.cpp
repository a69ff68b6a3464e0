// A host that keeps running when its display goes away: it loads PKG_LUM00731, calls EditaTexto
// and prints, one line each, what every call gave, a result or the runtime's exception, and then
// returns from main normally.
//
//   lost_display_host TITLE GO
//
// The first dialog is titled TITLE; the test takes the X server away while it is open. The host
// calls once more at once, says "waiting" and waits until the file GO exists (the test may have
// started a server on the same display meanwhile), and calls a third time. Each line is
// "N: result TEXT", "N: lost MESSAGE" (Vcl::EDisplayLost) or "N: error MESSAGE" (any other).
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "vcl/Exceptions.h"
#include "vcl/Packages.h"
#include "vcl/String.h"

namespace {

using TEditaTexto = Vcl::String (*)(const Vcl::String& titulo, const Vcl::String& texto, std::int32_t, std::int32_t,
                                    std::int32_t);

void Call(TEditaTexto editaTexto, int number, const std::string& title) {
  std::cout << number << ": ";
  try {
    const Vcl::String result = editaTexto(Vcl::FromUtf8(title), Vcl::String("Pedido: "), 0, 0, 0);
    std::cout << "result " << Vcl::ToUtf8(result);
  } catch (const Vcl::EDisplayLost& lost) {
    std::cout << "lost " << lost.what();
  } catch (const std::exception& other) {
    std::cout << "error " << other.what();
  }
  std::cout << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lost_display_host TITLE GO\n";
    return 2;
  }
  const std::string title = argv[1];
  Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");
  const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
  if (editaTexto == nullptr) return 1;
  Call(editaTexto, 1, title);
  Call(editaTexto, 2, title + " 2");
  std::cout << "waiting" << std::endl;
  while (!std::filesystem::exists(argv[2])) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Call(editaTexto, 3, title + " 3");
  return 0;
}
