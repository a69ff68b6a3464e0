/*
 * Implements a byte string whose copies share one reference-counted heap block until one of them
 * is changed. An empty string normally has no block at all, though one with reserved space may
 * hold a block of length zero. Code that writes first goes through Reserve or UniqueData, which
 * give the string a block of its own, and then restores the length and the closing zero byte. The
 * free functions at the end build on this for ASCII case mapping, case-blind comparison and
 * conversion to and from UTF-8.
 */
#include "vcl/String.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vcl/Exceptions.h"
#include "win/Codepage.h"

namespace Vcl {

String::TRep* String::Allocate(std::size_t capacity) {
  // The extra byte holds the terminator, so capacity counts text bytes only: a capacity of 5
  // reserves 6 bytes after the header.
  void* block = std::malloc(offsetof(TRep, Data) + capacity + 1);
  if (block == nullptr) throw std::bad_alloc();
  TRep* rep = static_cast<TRep*>(block);
  // malloc returns raw memory, so the atomic counter has to be constructed in place. It starts at
  // 1, the reference the caller now owns.
  new (&rep->Refs) std::atomic<long>(1);
  rep->Length = 0;
  rep->Capacity = capacity;
  rep->Data[0] = '\0';
  return rep;
}

void String::Release() noexcept {
  // fetch_sub returns the count before the decrement, so 1 means this was the last owner. The
  // acquire-release order makes other owners' earlier accesses to the block complete before it is
  // freed.
  if (FRep != nullptr && FRep->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(FRep);
  FRep = nullptr;
}

// A null pointer gives an empty string, since length 0 returns before the data is read.
String::String(const char* text) : String(text, text ? std::strlen(text) : 0) {}

String::String(const char* data, std::size_t length) {
  if (length == 0) return;
  FRep = Allocate(length);
  std::memcpy(FRep->Data, data, length);
  FRep->Data[length] = '\0';
  FRep->Length = length;
}

String::String(std::size_t count, char fill) {
  if (count == 0) return;
  FRep = Allocate(count);
  std::memset(FRep->Data, fill, count);
  FRep->Data[count] = '\0';
  FRep->Length = count;
}

String::String(const String& other) noexcept : FRep(other.FRep) {
  if (FRep) FRep->Refs.fetch_add(1, std::memory_order_relaxed);
}

String& String::operator=(const String& other) noexcept {
  // The new reference is taken before the old one is dropped. On self-assignment a count of 1 goes
  // to 2 and back to 1; the other order would free the block still in use.
  if (other.FRep) other.FRep->Refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  FRep = other.FRep;
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would release the block and leave the string empty.
  if (this != &other) {
    Release();
    FRep = other.FRep;
    other.FRep = nullptr;
  }
  return *this;
}

char String::At(std::size_t index) const {
  if (index >= Length())
    throw ERangeError("string index " + std::to_string(index) + " out of range (length " +
                      std::to_string(Length()) + ")");
  return FRep->Data[index];
}

// Ensures both sole ownership and room, so it copies a shared block even when that is large
// enough. The copy is cut to the capacity: a shared "hello" reserved to 2 becomes "he", while an
// unshared one is left alone. Allocation comes before Release, so a failed one leaves the string
// unchanged.
void String::Reserve(std::size_t capacity) {
  if (FRep && FRep->Refs.load(std::memory_order_acquire) == 1 && FRep->Capacity >= capacity) return;
  TRep* rep = Allocate(capacity);
  const std::size_t keep = FRep ? std::min(FRep->Length, capacity) : 0;
  if (keep) std::memcpy(rep->Data, FRep->Data, keep);
  rep->Length = keep;
  rep->Data[keep] = '\0';
  Release();
  FRep = rep;
}

char* String::UniqueData() {
  // With no block there is nothing to write to; this pointer is only for reading.
  if (FRep == nullptr) return const_cast<char*>(c_str());
  // Reserving the present length changes nothing but ownership. The pointer returned is private
  // only until the string is copied again, as the copy would share the block.
  Reserve(FRep->Length);
  return FRep->Data;
}

void String::SetLength(std::size_t length) {
  if (length == 0) {
    Release();
    return;
  }
  const std::size_t old = Length();
  Reserve(length);
  // Growth is zero-filled: "ab" set to length 4 holds 'a', 'b' and two zero bytes.
  if (length > old) std::memset(FRep->Data + old, 0, length - old);
  FRep->Length = length;
  FRep->Data[length] = '\0';
}

String String::SubString(std::size_t start, std::size_t count) const {
  const std::size_t length = Length();
  if (start >= length || count == 0) return {};
  if (start == 0 && count >= length) return *this;
  // The start is zero-based and the count is clamped by subtraction, so a huge count can't
  // overflow: 5 bytes, start 3, count 10 gives 2 bytes.
  return String(FRep->Data + start, std::min(count, length - start));
}

String& String::operator+=(const String& tail) {
  const std::size_t add = tail.Length();
  if (add == 0) return *this;
  if (FRep == nullptr) return *this = tail;
  const String keep = tail;  // tail may be this very string
  const std::size_t length = FRep->Length;
  // Growing by at least half keeps repeated appends cheap: a full block of 10 bytes plus 1 more
  // reserves 15. When tail shares this block, keep has raised the count above 1, so the text moves
  // to a new block while keep holds the old bytes for the copy.
  if (FRep->Refs.load(std::memory_order_acquire) != 1 || FRep->Capacity < length + add)
    Reserve(std::max(length + add, length + length / 2));
  std::memcpy(FRep->Data + length, keep.c_str(), add);
  FRep->Length = length + add;
  FRep->Data[FRep->Length] = '\0';
  return *this;
}

String& String::operator+=(char c) { return *this += String(&c, 1); }

String operator+(const String& a, const String& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  String r;
  r.FRep = String::Allocate(a.Length() + b.Length());
  std::memcpy(r.FRep->Data, a.c_str(), a.Length());
  std::memcpy(r.FRep->Data + a.Length(), b.c_str(), b.Length());
  r.FRep->Length = a.Length() + b.Length();
  r.FRep->Data[r.FRep->Length] = '\0';
  return r;
}

bool operator==(const String& a, const String& b) noexcept {
  // Strings sharing a block are equal without reading their bytes.
  return a.FRep == b.FRep || a.View() == b.View();
}

std::strong_ordering operator<=>(const String& a, const String& b) noexcept {
  // Bytes compare as unsigned, as the code page orders them.
  const std::size_t n = std::min(a.Length(), b.Length());
  const int c = std::memcmp(a.c_str(), b.c_str(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  // When the common part matches, the shorter string comes first: "ab" before "abc".
  return a.Length() <=> b.Length();
}

long String::RefCount() const noexcept {
  return FRep ? FRep->Refs.load(std::memory_order_relaxed) : 0;
}

namespace {

// Maps the letters first..last by delta; the block is copied only when a letter is found.
String MapLetters(const String& s, char first, char last, int delta) {
  String r = s;
  const std::size_t n = r.Length();
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] >= first && s[i] <= last) {
      // r still shares its block with s, so this call makes the copy and s stays unchanged. The
      // inner loop resumes at i because no earlier byte was in range.
      char* p = r.UniqueData();
      for (; i < n; ++i)
        if (p[i] >= first && p[i] <= last) p[i] = static_cast<char>(p[i] + delta);
      break;
    }
  }
  return r;
}

// The case folding of SameText and TTextLess: 'A'..'Z' to 'a'..'z', every other byte as is.
char FoldCase(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

String UpperCase(const String& s) { return MapLetters(s, 'a', 'z', 'A' - 'a'); }
String LowerCase(const String& s) { return MapLetters(s, 'A', 'Z', 'a' - 'A'); }

bool SameText(std::string_view a, std::string_view b) noexcept {
  // Passing both ends makes texts of different lengths unequal instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// Folds as SameText does, so texts equal there are equivalent here: neither of "Abc" and "aBC" is
// less.
bool TTextLess::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

std::string ToUtf8(const String& s) { return Win::AnsiToUtf8(s.View()); }

String FromUtf8(std::string_view utf8) {
  return String(Win::Utf8ToAnsi(utf8, Win::TUnmappable::Drop).Ansi);
}

String FromUtf8Strict(std::string_view utf8, std::string_view what) {
  Win::TUtf8Result r = Win::Utf8ToAnsi(utf8, Win::TUnmappable::Fail);
  if (!r.Ok) {
    const std::string at = "at byte " + std::to_string(r.BadOffset);
    // The message begins with the caller's what, then reads "malformed UTF-8 at byte 7" for bad
    // encoding, or "at byte 7, " and a description of the character for one the code page lacks.
    throw EConvertError(std::string(what) + ": " +
                        (r.Malformed ? "malformed UTF-8 " + at
                                     : at + ", " + Win::DescribeUnmappable(r.BadCodePoint)));
  }
  return String(r.Ansi);
}

}  // namespace Vcl
