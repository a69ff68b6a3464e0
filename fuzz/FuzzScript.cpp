// The input script reader on any bytes: it returns the actions or raises EScriptError naming a
// line of the script; nothing else escapes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "TScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  try {
    for (const Edita::TAction& a : Edita::ParseScript(text))
      if (a.Line < 1 || a.Line > lines) __builtin_trap();
  } catch (const Edita::EScriptError& e) {
    if (e.Line < 1 || e.Line > lines) __builtin_trap();
  }
  return 0;
}
