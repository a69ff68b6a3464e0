// The runtime's string: reference-counted, copy-on-write bytes in the ANSI code page
// (Windows-1252). Any byte may appear, NUL included; copies share one block until one writes.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Vcl {

class String {
 public:
  String() noexcept = default;
  String(const char* text);  // NUL-terminated
  String(const char* data, std::size_t length);
  String(std::string_view bytes) : String(bytes.data(), bytes.size()) {}
  String(std::size_t count, char fill);
  String(const String& other) noexcept;
  String(String&& other) noexcept : FRep(other.FRep) { other.FRep = nullptr; }
  ~String() { Release(); }

  String& operator=(const String& other) noexcept;
  String& operator=(String&& other) noexcept;

  std::size_t Length() const noexcept { return FRep ? FRep->Length : 0; }
  bool IsEmpty() const noexcept { return FRep == nullptr; }
  // Always NUL-terminated, also when empty; the string itself may hold NULs.
  const char* c_str() const noexcept { return FRep ? FRep->Data : ""; }
  const char* Data() const noexcept { return c_str(); }
  std::string_view View() const noexcept { return {c_str(), Length()}; }
  std::string ToStdString() const { return std::string(View()); }

  // Zero-based; throws ERangeError when index >= Length().
  char At(std::size_t index) const;
  char operator[](std::size_t index) const noexcept { return FRep->Data[index]; }

  // Writable bytes: makes this string the only owner of its block first.
  char* UniqueData();
  void SetLength(std::size_t length);

  // Bytes [start, start + count), clipped to the string.
  String SubString(std::size_t start, std::size_t count) const;
  String Left(std::size_t count) const { return SubString(0, count); }

  String& operator+=(const String& tail);
  String& operator+=(char c);
  friend String operator+(const String& a, const String& b);

  friend bool operator==(const String& a, const String& b) noexcept;
  friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept;

  // How many strings share this block (0 for the empty string); for tests and diagnostics.
  long RefCount() const noexcept;

 private:
  struct TRep {
    std::atomic<long> Refs;
    std::size_t Length;
    std::size_t Capacity;
    char Data[1];
  };
  static TRep* Allocate(std::size_t capacity);
  void Release() noexcept;
  void Reserve(std::size_t capacity);

  TRep* FRep = nullptr;
};

// Case mappings that touch only 'a'..'z' and 'A'..'Z', whatever the locale.
String UpperCase(const String& s);
String LowerCase(const String& s);
// Case-insensitive equality of the ASCII letters, the one comparison names use.
bool SameText(std::string_view a, std::string_view b) noexcept;
// The order that goes with SameText, for maps keyed by name: names SameText calls equal are
// equivalent keys.
struct TTextLess {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// The edges: UTF-8 out, and UTF-8 in (a character with no Windows-1252 byte is dropped).
std::string ToUtf8(const String& s);
String FromUtf8(std::string_view utf8);
// UTF-8 in, failing with EConvertError that names the character and its position.
String FromUtf8Strict(std::string_view utf8, std::string_view what);

}  // namespace Vcl
