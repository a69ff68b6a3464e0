// A host that embeds the dialog as the README shows: loads the package, calls EditaTextoEx and
// catches what it throws. Run under a compositor that is killed while the dialog is open, it
// must come back here, print the error and end normally (exit 0).
#include <cstdint>
#include <cstdio>
#include <exception>

#include "vcl/Packages.h"
#include "vcl/String.h"

using TEditaTextoEx = Vcl::String (*)(const Vcl::String&, const Vcl::String&, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t*);

int main() {
  Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");
  const auto editaTextoEx = reinterpret_cast<TEditaTextoEx>(Vcl::GetProcAddress(package, "EditaTextoEx"));
  if (editaTextoEx == nullptr) return 2;
  std::int32_t ending = 0;
  try {
    const Vcl::String result = editaTextoEx(Vcl::String("Host"), Vcl::String("x: "), 0, 0, 0, &ending);
    std::printf("returned: %s\n", Vcl::ToUtf8(result).c_str());
  } catch (const std::exception& error) {
    std::printf("caught: %s\n", error.what());
  }
  std::fflush(stdout);
  Vcl::UnloadPackage(package);
  return 0;
}
