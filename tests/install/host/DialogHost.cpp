// The C++ host of the README: loads the package by name, converts its arguments from UTF-8,
// calls EditaTextoEx on the display and prints how the dialog ended and the result in UTF-8.
//   dialog_host TITLE TEXT
#include <cstdint>
#include <cstdio>
#include <exception>

#include "vcl/Exceptions.h"
#include "vcl/Packages.h"
#include "vcl/String.h"

using TEditaTextoEx = Vcl::String (*)(const Vcl::String& titulo, const Vcl::String& texto, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t* comoTerminou);

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dialog_host TITLE TEXT\n");
    return 2;
  }
  try {
    const Vcl::String titulo = Vcl::FromUtf8Strict(argv[1], "the title");
    const Vcl::String texto = Vcl::FromUtf8Strict(argv[2], "the text");
    Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");  // loads _dll first
    const auto editaTextoEx = reinterpret_cast<TEditaTextoEx>(Vcl::GetProcAddress(package, "EditaTextoEx"));
    if (editaTextoEx == nullptr) {
      std::fprintf(stderr, "dialog_host: %s does not export EditaTextoEx\n", Vcl::PackageFileName(package).c_str());
      Vcl::UnloadPackage(package);
      return 1;
    }
    std::int32_t comoTerminou = -1;
    const Vcl::String result = editaTextoEx(titulo, texto, 0, 0, 0, &comoTerminou);  // blocks until closed
    static const char* const endings[] = {"ENTERED", "LEFT", "CLOSED", "TIMED_OUT", "NOT_SHOWN"};
    std::printf("%s\n%s\n", comoTerminou >= 0 && comoTerminou <= 4 ? endings[comoTerminou] : "?",
                Vcl::ToUtf8(result).c_str());
    Vcl::UnloadPackage(package);
  } catch (const Vcl::Exception& e) {  // EPackageError, EConvertError, ...
    std::fprintf(stderr, "dialog_host: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dialog_host: %s\n", e.what());
    return 1;
  }
  return 0;
}
