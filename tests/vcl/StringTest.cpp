// String: shared blocks and copy-on-write, every byte value carried intact, case mappings that
// touch only the ASCII letters, and the UTF-8 edges of the Windows-1252 world.
#include "vcl/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Exceptions.h"

namespace {

using Vcl::FromUtf8;
using Vcl::FromUtf8Strict;
using Vcl::LowerCase;
using Vcl::String;
using Vcl::ToUtf8;
using Vcl::UpperCase;

// Bytes 0x00..0xFF in order, NUL first.
std::string AllBytes() {
  // The count constructor is needed because the first byte is NUL, and the int counter can reach
  // 256 and stop, where an unsigned char would wrap round to 0 for ever.
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return bytes;
}

// -- Sharing and copy-on-write -----------------------------------------------------------

TEST(StringTest, CopiesShareOneBlock) {
  const String a = "abc";
  EXPECT_EQ(a.RefCount(), 1);
  const String b = a;
  EXPECT_EQ(a.RefCount(), 2);
  // EXPECT_EQ on two char pointers compares addresses, not text, so this holds only while both
  // strings use the very same block.
  EXPECT_EQ(a.c_str(), b.c_str());
  {
    // The inner scope ends c's life before the next check, so its destructor must bring the count
    // from 3 back to 2.
    const String c = b;
    EXPECT_EQ(a.RefCount(), 3);
  }
  EXPECT_EQ(a.RefCount(), 2);
  // An empty string reports no references at all rather than 1, so a count of 0 is a normal value.
  EXPECT_EQ(String().RefCount(), 0);
}

TEST(StringTest, WriteThroughUniqueDataLeavesTheOtherCopyAlone) {
  const String a = "abc";
  String b = a;
  // UniqueData must give b its own block before the pointer is handed out. The two counts of 1
  // below show that the shared block was split, not just that the texts differ.
  b.UniqueData()[0] = 'X';
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "Xbc");
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);
}

TEST(StringTest, AppendLeavesTheOtherCopyAlone) {
  const String a = "abc";
  String b = a;
  // The first append meets a block shared with a and has to leave it; the second finds b already
  // on its own.
  b += "def";
  b += 'g';
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "abcdefg");
  EXPECT_EQ(a.RefCount(), 1);
}

TEST(StringTest, SetLengthOnACopyLeavesTheOriginalAlone) {
  const String a = "abcdef";
  String shorter = a;
  shorter.SetLength(2);
  String longer = a;
  longer.SetLength(8);
  EXPECT_EQ(a, "abcdef");
  EXPECT_EQ(shorter, "ab");
  // The two bytes gained by growing from 6 to 8 read as NUL. The view is given its length because
  // building it from the bare literal would stop at the first NUL.
  EXPECT_EQ(longer.View(), std::string_view("abcdef\0\0", 8));
}

// Regression: appending a string to itself must read the tail before the block grows.
TEST(StringTest, AppendToItselfDoublesIt) {
  String s = "abc";
  s += s;
  EXPECT_EQ(s, "abcabc");
  String big(100, 'x');
  big += big;
  EXPECT_EQ(big, String(200, 'x'));
}

// -- Any byte, NUL included ----------------------------------------------------------------

TEST(StringTest, AllByteValuesSurviveConstructionConcatenationAndSubString) {
  const std::string bytes = AllBytes();
  const String s(bytes);
  ASSERT_EQ(s.Length(), 256u);
  EXPECT_EQ(s.View(), bytes);
  // Index 256 is one past the last counted byte: the terminator is there but is not part of
  // Length.
  EXPECT_EQ(s.c_str()[256], '\0');

  const String joined = String(bytes.substr(0, 128)) + String(bytes.substr(128));
  EXPECT_EQ(joined, s);
  String appended;
  for (char c : bytes) appended += c;
  EXPECT_EQ(appended, s);

  for (std::size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(s.SubString(i, 1).View(), bytes.substr(i, 1)) << "byte " << i;
    ASSERT_EQ(s.At(i), bytes[i]) << "byte " << i;
  }
  // A count that runs past the end is cut down, so asking for 100 bytes from 250 yields the last
  // 6. A start equal to the length gives an empty string and does not throw.
  EXPECT_EQ(s.SubString(250, 100).View(), bytes.substr(250));
  EXPECT_TRUE(s.SubString(256, 1).IsEmpty());
  EXPECT_EQ(String(3, '\xFF').View(), "\xFF\xFF\xFF");
}

TEST(StringTest, NulInsideCountsAndCompares) {
  const String s("a\0b", 3);
  EXPECT_EQ(s.Length(), 3u);
  EXPECT_EQ(s.View(), std::string_view("a\0b", 3));
  EXPECT_EQ(s, String("a\0b", 3));
  EXPECT_NE(s, String("a\0c", 3));
  EXPECT_NE(s, String("a"));
  EXPECT_EQ(String("a\0b"), String("a"));  // a C string ends at its NUL
  EXPECT_EQ((s + s).Length(), 6u);
}

TEST(StringTest, BytesOrderAsUnsigned) {
  // Where char is signed, 0xE7 is -25 and would sort before 'a' (97); compared as unsigned it is
  // 231 and sorts after.
  EXPECT_LT(String("a"), String("\xE7"));
  EXPECT_LT(String("\x7F"), String("\x80"));
  EXPECT_LT(String("ab"), String("abc"));
  EXPECT_LT(String("a\0", 2), String("a\x01", 2));
}

TEST(StringTest, AtOutOfRangeThrowsNamingTheIndex) {
  const String s = "abc";
  try {
    // Indexes start at 0, so 3 is the first one out of range for a length of 3. The exception is
    // caught by hand because its message is checked too.
    s.At(3);
    FAIL() << "no exception";
  } catch (const Vcl::ERangeError& e) {
    EXPECT_STREQ(e.what(), "string index 3 out of range (length 3)");
  }
  EXPECT_THROW(String().At(0), Vcl::ERangeError);
}

// -- Case ----------------------------------------------------------------------------------

TEST(StringTest, CaseMappingsChangeOnlyAsciiLetters) {
  const String all(AllBytes());
  const String upper = UpperCase(all);
  const String lower = LowerCase(all);
  ASSERT_EQ(upper.Length(), 256u);
  ASSERT_EQ(lower.Length(), 256u);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // The expected value is worked out by range, without toupper, whose result can depend on the
    // locale: 'a' (97) becomes 'A' (65), while 0xE7 lies outside the range and stays.
    const char up = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : byte;
    const char down = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : byte;
    ASSERT_EQ(upper[static_cast<std::size_t>(b)], up) << "byte " << b;
    ASSERT_EQ(lower[static_cast<std::size_t>(b)], down) << "byte " << b;
  }
  EXPECT_EQ(all.View(), AllBytes());  // the source is untouched
}

TEST(StringTest, CaseMappingsOfAccentedText) {
  struct TCase {
    const char* In;
    const char* Upper;
    const char* Lower;
  };
  const TCase cases[] = {
      {"a\xE7\xE3o", "A\xE7\xE3O", "a\xE7\xE3o"},            // "ação": ç and ã stay
      {"\xC7\xC3O", "\xC7\xC3O", "\xC7\xC3o"},              // "ÇÃO": Ç and Ã stay
      {"x-1,2.3!?", "X-1,2.3!?", "x-1,2.3!?"},
      {"\x80\x9F\xFF", "\x80\x9F\xFF", "\x80\x9F\xFF"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(UpperCase(c.In), c.Upper) << c.In;
    EXPECT_EQ(LowerCase(c.In), c.Lower) << c.In;
  }
}

TEST(StringTest, SameTextIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(Vcl::SameText("lblName", "LBLNAME"));
  // These two bytes are also 32 apart, just like 'a' and 'A', so a comparison that merely ignored
  // that bit would wrongly match them.
  EXPECT_FALSE(Vcl::SameText("\xE7", "\xC7"));
  EXPECT_FALSE(Vcl::SameText("abc", "abcd"));
}

// -- UTF-8 edges ---------------------------------------------------------------------------

TEST(StringTest, EveryByteRoundTripsThroughUtf8) {
  const String all(AllBytes());
  const std::string utf8 = ToUtf8(all);
  EXPECT_EQ(FromUtf8(utf8), all);
  EXPECT_EQ(FromUtf8Strict(utf8, "all bytes"), all);
}

TEST(StringTest, BytesMapToTheirCodePoints) {
  struct TCase {
    const char* Ansi;
    const char* Utf8;
  };
  const TCase cases[] = {
      {"\x80", "\xE2\x82\xAC"},  // €
      {"\xE7", "\xC3\xA7"},      // ç
      {"\xC7", "\xC3\x87"},      // Ç
      {"\x8A", "\xC5\xA0"},      // Š
      {"\x9F", "\xC5\xB8"},      // Ÿ
      {"\xA0", "\xC2\xA0"},      // no-break space
      // The five undefined bytes stand for the C1 controls of the same value.
      {"\x81", "\xC2\x81"},
      {"\x8D", "\xC2\x8D"},
      {"\x8F", "\xC2\x8F"},
      {"\x90", "\xC2\x90"},
      {"\x9D", "\xC2\x9D"},
  };
  for (const TCase& c : cases) {
    // The unary plus promotes the byte to int, so a failure prints its number and not a raw
    // character.
    EXPECT_EQ(ToUtf8(c.Ansi), c.Utf8) << "byte " << +static_cast<unsigned char>(c.Ansi[0]);
    EXPECT_EQ(FromUtf8(c.Utf8), c.Ansi) << "byte " << +static_cast<unsigned char>(c.Ansi[0]);
  }
}

TEST(StringTest, FromUtf8DropsCharactersWithoutAByte) {
  // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
  // one; the 'y' below is not, so it needs no split.
  EXPECT_EQ(FromUtf8("a\xC4\x81" "b"), "ab");            // ā
  EXPECT_EQ(FromUtf8("x\xF0\x9F\x98\x80y"), "xy");        // 😀
  EXPECT_EQ(FromUtf8("\xE2\x82\xAC\xC4\x81"), "\x80");   // € kept, ā dropped
}

TEST(StringTest, FromUtf8StrictNamesTheCharacterAndItsByte) {
  struct TCase {
    const char* Utf8;
    const char* Message;
  };
  const TCase cases[] = {
      {"a\xC4\x81" "b", "Caption: at byte 1, the character '\xC4\x81' (U+0101) has no Windows-1252 byte"},
      {"ab\xF0\x9F\x98\x80", "Caption: at byte 2, the character '\xF0\x9F\x98\x80' (U+1F600) has no Windows-1252 byte"},
      {"\xC3\xA7\xE2\x80\x8B", "Caption: at byte 2, the character '\xE2\x80\x8B' (U+200B) has no Windows-1252 byte"},
  };
  for (const TCase& c : cases) {
    try {
      // The second argument becomes the prefix of the message. The position counts UTF-8 bytes
      // from 0, not characters: in the last case ç fills bytes 0 and 1, so the fault is at 2.
      FromUtf8Strict(c.Utf8, "Caption");
      // ADD_FAILURE records the failure and carries on, so the remaining cases still run; FAIL
      // would leave the test.
      ADD_FAILURE() << "no exception for " << c.Utf8;
    } catch (const Vcl::EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(StringTest, MalformedUtf8IsDroppedOrReportedWithoutCrashing) {
  struct TCase {
    const char* Name;
    std::string Utf8;
    std::string Kept;  // what FromUtf8 keeps
    // Offset where the bad sequence starts, not where it is found to be bad: "ab" followed by a
    // truncated sequence gives 2, although the input ends at 4.
    std::size_t BadByte;
  };
  const TCase cases[] = {
      {"overlong slash", "a\xC0\xAF" "b", "ab", 1},
      {"overlong euro", "\xF0\x82\x82\xAC", "", 0},
      {"truncated at end", "ab\xE2\x82", "ab", 2},
      {"lead then ASCII", "\xC3(", "(", 0},
      {"lone continuation", "\x80z", "z", 0},
      {"surrogate", "x\xED\xA0\x80", "x", 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "", 0},
      {"bad lead byte", "\xFF\xFE", "", 0},
  };
  for (const TCase& c : cases) {
    // Only the malformed bytes go: after a lead byte with no continuation, the '(' is kept as a
    // character of its own.
    EXPECT_EQ(FromUtf8(c.Utf8).View(), c.Kept) << c.Name;
    try {
      FromUtf8Strict(c.Utf8, "input");
      ADD_FAILURE() << "no exception for " << c.Name;
    } catch (const Vcl::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "input: malformed UTF-8 at byte " + std::to_string(c.BadByte)) << c.Name;
    }
  }
}

// -- FreeAndNil ----------------------------------------------------------------------------

// Regression: a destructor that looks at the reference it is being freed through must find it
// cleared already, or it would reach itself half destroyed.
struct TWatched {
  // A reference to the caller's pointer variable, not a copy of it, so the destructor sees what
  // that variable holds at that moment.
  TWatched*& Ref;
  // The flag lives outside the object, so it can still be read after the delete.
  bool& ClearedFirst;
  TWatched(TWatched*& ref, bool& clearedFirst) : Ref(ref), ClearedFirst(clearedFirst) {}
  ~TWatched() { ClearedFirst = Ref == nullptr; }
};

TEST(FreeAndNilTest, ClearsTheReferenceBeforeDeleting) {
  TWatched* object = nullptr;
  bool clearedFirst = false;
  // The constructor only binds the reference to object, which is still null here; the assignment
  // then makes it point at the new instance. Unless it is cleared before the delete, the
  // destructor finds it non-null and the flag stays false.
  object = new TWatched(object, clearedFirst);
  Vcl::FreeAndNil(object);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(clearedFirst);
  TWatched* none = nullptr;
  Vcl::FreeAndNil(none);  // freeing nothing is allowed
  EXPECT_EQ(none, nullptr);
}

}  // namespace
