// Windows-1252 <-> Unicode, for the edges where text leaves or enters the 8-bit world.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control code points of the same value (U+0081 ...), as the platform's own converter does, so
// every byte survives a round trip through UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Win {

// The Unicode code point of a Windows-1252 byte.
char32_t AnsiToCodePoint(std::uint8_t byte);

// The Windows-1252 byte of a code point, or nothing when the code page has none.
std::optional<std::uint8_t> CodePointToAnsi(char32_t codePoint);

// True for the five bytes the code page leaves undefined.
bool IsUndefinedAnsi(std::uint8_t byte);

std::string AnsiToUtf8(std::string_view ansi);

// What to do with a character that has no Windows-1252 byte, or with malformed UTF-8.
enum class TUnmappable { Drop, Fail };

struct TUtf8Result {
  std::string Ansi;
  // On failure with TUnmappable::Fail: the offending code point (U+FFFD and Malformed for
  // malformed UTF-8) and its byte offset in the input.
  bool Ok = true;
  bool Malformed = false;
  char32_t BadCodePoint = 0;
  std::size_t BadOffset = 0;
};

TUtf8Result Utf8ToAnsi(std::string_view utf8, TUnmappable policy);

// What every message about such a character says, in UTF-8:
// "the character 'ā' (U+0101) has no Windows-1252 byte".
std::string DescribeUnmappable(char32_t codePoint);

// Decodes one UTF-8 sequence at text[pos]; returns U+FFFD and advances one byte when the
// sequence is malformed (overlong, surrogate, truncated or beyond U+10FFFF).
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace Win
