// A host written as README.md shows one: it links only the runtime, loads PKG_LUM00731 by name,
// looks EditaTexto up, shows a number of dialogs one after the other, prints each result and
// then ends as an ordinary program ends, by returning from main or by calling exit, with or
// without unloading the package first. It flushes nothing and tears nothing down by hand: the
// runtime has to let the process end with its own status and every line of its output.
//
//   ending_host TITLE DIALOGS unload|keep return|exit [AWAIT]
//
// Dialog i is titled "TITLE i" and holds the text "Pedido i: ". With AWAIT, a file name, the
// host says on standard error when its dialogs are done and waits until that file exists before
// it ends, so that a test can take the display away meanwhile. The backend is the one the
// runtime picks (EDITA_BACKEND). On the headless backend the host types "ok" and Return into
// each dialog itself; on a display the person (a test with xdotool) does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"

namespace {

using TEditaTexto = Vcl::String (*)(const Vcl::String& titulo, const Vcl::String& texto, std::int32_t,
                                    std::int32_t, std::int32_t);

int Usage() {
  std::cerr << "usage: ending_host TITLE DIALOGS unload|keep return|exit [AWAIT]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return Usage();
  const std::string title = argv[1];
  const int dialogs = std::atoi(argv[2]);
  const std::string unload = argv[3], ending = argv[4];
  if (dialogs < 0 || (unload != "unload" && unload != "keep") || (ending != "return" && ending != "exit"))
    return Usage();

  Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");
  const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
  if (editaTexto == nullptr) {
    std::cerr << "ending_host: no EditaTexto in " << Vcl::PackageFileName(package) << "\n";
    return 1;
  }
  for (int i = 1; i <= dialogs; ++i) {
    if (Win::BackendNameFromEnvironment() == "headless") {
      auto& headless = dynamic_cast<Win::THeadlessBackend&>(Win::CurrentBackend());
      for (const char c : {'o', 'k'}) headless.PushChar(static_cast<std::uint8_t>(c));
      headless.PushKey(Win::VK_RETURN);
    }
    const std::string number = std::to_string(i);
    const Vcl::String result = editaTexto(Vcl::FromUtf8(title + " " + number), Vcl::String("Pedido " + number + ": "),
                                          0, 0, 0);
    // No flush: what is still buffered when the program ends must come out all the same.
    std::cout << Vcl::ToUtf8(result) << '\n';
  }
  if (argc == 6) {
    std::cerr << "ending_host: dialogs done; waiting for " << argv[5] << std::endl;
    while (!std::filesystem::exists(argv[5])) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (unload == "unload") Vcl::UnloadPackage(package);
  if (ending == "exit") std::exit(7);
  return 0;
}
