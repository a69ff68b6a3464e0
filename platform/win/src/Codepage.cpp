/*
 * Converts text between Windows-1252 and UTF-8, one code point at a time. Going out, each byte
 * becomes a code point and is appended as UTF-8; coming in, the decoder advances a position
 * through the text and the code point is mapped back to a byte. Both directions share one table
 * for bytes 0x80 to 0x9F, so every byte survives a round trip, the undefined ones included.
 */
#include "win/Codepage.h"

#include <array>
#include <cstdio>

namespace Win {
namespace {

// 0x80..0x9F; the undefined bytes map to themselves as C1 controls.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t AnsiToCodePoint(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

std::optional<std::uint8_t> CodePointToAnsi(char32_t cp) {
  // U+0080 to U+009F are left to the table: U+0081 finds its own byte there, while U+0080 has
  // none, since byte 0x80 means U+20AC.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

bool IsUndefinedAnsi(std::uint8_t byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(static_cast<std::uint8_t>(c)));
  return out;
}

// Needs pos to be inside s. Success moves pos past the whole sequence; failure returns U+FFFD and
// moves it one byte, so a loop over the text always advances. C3 41 gives U+FFFD, then 'A'.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + extra >= s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const std::uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

// Under Fail the first character without a byte stops the conversion, with BadOffset the byte
// index where it starts and Ansi holding what came before. Otherwise it is left out and the
// conversion goes on.
TUtf8Result Utf8ToAnsi(std::string_view utf8, TUnmappable policy) {
  TUtf8Result result;
  result.Ansi.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    // Malformed input decodes to U+FFFD one byte at a time; a genuine U+FFFD takes three.
    const bool malformed = cp == 0xFFFD && pos - start == 1;
    const auto byte = malformed ? std::nullopt : CodePointToAnsi(cp);
    if (byte) {
      result.Ansi += static_cast<char>(*byte);
    } else if (policy == TUnmappable::Fail) {
      result.Ok = false;
      result.Malformed = malformed;
      result.BadCodePoint = cp;
      result.BadOffset = start;
      return result;
    }
  }
  return result;
}

std::string DescribeUnmappable(char32_t codePoint) {
  // Fits eight hex digits, the most a 32-bit value needs.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  std::string text = "the character '";
  AppendUtf8(text, codePoint);
  return text + "' (" + code + ") has no Windows-1252 byte";
}

}  // namespace Win
