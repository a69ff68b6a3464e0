// The code page conversions on any bytes. Traps on a broken promise:
//  - every Windows-1252 byte string survives AnsiToUtf8 and back, exactly;
//  - UTF-8 whose characters all have a byte converts back to the same UTF-8;
//  - the two policies agree wherever the strict one succeeds, and the runtime's FromUtf8 and
//    FromUtf8Strict give what the policies give.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/Exceptions.h"
#include "vcl/String.h"
#include "win/Codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = Win::AnsiToUtf8(bytes);
  const Win::TUtf8Result back = Win::Utf8ToAnsi(utf8, Win::TUnmappable::Fail);
  if (!back.Ok || back.Ansi != bytes) __builtin_trap();
  if (Vcl::ToUtf8(Vcl::String(bytes)) != utf8) __builtin_trap();

  // The same bytes read as UTF-8.
  const Win::TUtf8Result dropped = Win::Utf8ToAnsi(bytes, Win::TUnmappable::Drop);
  const Win::TUtf8Result strict = Win::Utf8ToAnsi(bytes, Win::TUnmappable::Fail);
  if (!dropped.Ok || dropped.Ansi.size() > bytes.size()) __builtin_trap();
  if (strict.Ok) {
    if (strict.Ansi != dropped.Ansi) __builtin_trap();
    if (Win::AnsiToUtf8(strict.Ansi) != bytes) __builtin_trap();
  } else if (strict.BadOffset >= bytes.size()) {
    __builtin_trap();
  }

  if (Vcl::FromUtf8(bytes).View() != dropped.Ansi) __builtin_trap();
  try {
    const Vcl::String s = Vcl::FromUtf8Strict(bytes, "fuzz");
    if (!strict.Ok || s.View() != strict.Ansi) __builtin_trap();
  } catch (const Vcl::EConvertError&) {
    if (strict.Ok) __builtin_trap();
  }
  return 0;
}
