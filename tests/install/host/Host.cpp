// A host as the README shows one: loads the package by name through the runtime, which finds it
// by itself, and calls EditaTexto; headless, with its input queued beforehand. Prints the
// package's file and the result.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"
#include "win/WinTypes.h"

using TEditaTexto = Vcl::String (*)(const Vcl::String& titulo, const Vcl::String& texto, std::int32_t, std::int32_t,
                                    std::int32_t);

int main() {
  auto backend = std::make_unique<Win::THeadlessBackend>();
  backend->PushChar('a');
  backend->PushChar('b');
  backend->PushKey(Win::VK_RETURN);
  Win::SetBackend(std::move(backend));

  Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");
  const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
  if (editaTexto == nullptr) {
    std::fprintf(stderr, "host: %s does not export EditaTexto\n", Vcl::PackageFileName(package).c_str());
    return 1;
  }
  const Vcl::String result = editaTexto(Vcl::FromUtf8("Observação"), Vcl::FromUtf8("Pedido 42: "), 0, 0, 0);
  std::printf("%s\n%s\n", Vcl::PackageFileName(package).c_str(), Vcl::ToUtf8(result).c_str());
  Vcl::UnloadPackage(package);
  Win::SetBackend(nullptr);
  return 0;
}
