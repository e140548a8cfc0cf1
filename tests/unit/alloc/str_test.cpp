#include <gtest/gtest.h>

#include <string>

#include "alloc/str.h"
#include "core/unicode/unicode_data.h"
#include "support/malloc_spy.h"

using namespace quon;

namespace {

std::string lower(const std::string& s) {
  String r = alloc::str::to_lowercase(Str{s.data(), s.size()});
  return std::string(r.as_str().ptr, r.as_str().len);
}
std::string upper(const std::string& s) {
  String r = alloc::str::to_uppercase(Str{s.data(), s.size()});
  return std::string(r.as_str().ptr, r.as_str().len);
}

TEST(CaseConversion, FinalSigma) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // ΣΑ -> σα
      {"\xCE\xA3", "\xCF\x83"},                                                  // Σ alone
      {"\xCE\x91\xCE\xA3' x", "\xCE\xB1\xCF\x82' x"},       // apostrophe after: still final
      {"\xCE\x91'\xCE\xA3", "\xCE\xB1'\xCF\x82"},            // case-ignorable before it
      {"\xCE\x91\xCC\x81\xCE\xA3", "\xCE\xB1\xCC\x81\xCF\x82"},  // a combining accent before
      {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},  // a cased letter after it
      {"1\xCE\xA3", "1\xCF\x83"},                            // a digit is not cased
      {"a\xCE\xA3", "a\xCF\x82"},                            // an ASCII letter is cased
  };
  for (const Row& r : rows) EXPECT_EQ(lower(r.in), r.out) << r.in;
}

TEST(CaseConversion, ExpansionsAndMixedText) {
  EXPECT_EQ(upper("\xC3\x9F"), "SS");                      // ß
  EXPECT_EQ(upper("\xC5\x89"), "\xCA\xBCN");               // ŉ -> ʼN
  EXPECT_EQ(lower("\xC4\xB0"), "i\xCC\x87");               // İ -> i + U+0307
  EXPECT_EQ(upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(lower("\xC3\x89T\xC3\x89 Caf\xC3\x89"), "\xC3\xA9t\xC3\xA9 caf\xC3\xA9");
  // A NUL after non-ASCII text is a character like any other.
  EXPECT_EQ(lower(std::string("\xC3\x89\0A", 4)), std::string("\xC3\xA9\0a", 4));
  EXPECT_EQ(upper(std::string("\xC3\xA9\0b", 4)), std::string("\xC3\x89\0B", 4));
}

TEST(CaseConversion, AsciiAroundTheBlockSizeWithOneAllocation) {
  const std::string alphabet = "aZ@[`{09 mQz";
  for (size_t len = 0; len <= 50; ++len) {
    std::string in, want_lower, want_upper;
    for (size_t i = 0; i < len; ++i) {
      char c = alphabet[(i * 7) % alphabet.size()];
      in += c;
      want_lower += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
      want_upper += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    // Non-ASCII after the ASCII prefix, at every offset relative to the blocks.
    for (const char* tail : {"", "\xC3\x89x"}) {
      std::string t = tail;
      std::string tl = t.empty() ? "" : "\xC3\xA9x", tu = t.empty() ? "" : "\xC3\x89X";
      quon_test::MallocSpy spy;
      std::string l = lower(in + t);
      ASSERT_EQ(l, want_lower + tl) << len;
      ASSERT_EQ(upper(in + t), want_upper + tu) << len;
      if (!(in + t).empty()) {
        ASSERT_EQ(spy.count(quon_test::AllocCall::Realloc), 0u) << len;
      }
    }
  }
}


// The output starts with the input's length as its capacity and grows only when a byte
// does not fit (then by the vector's doubling, 8 at least), also where an expanding
// character has used up the room before an ASCII run.
TEST(CaseConversion, CapacityIsTheInputLengthUntilAPushNeedsMore) {
  const std::string a62(62, 'a'), A62(62, 'A'), a20(20, 'a'), A20(20, 'A'), x67(67, 'x');
  struct Row {
    bool lower;
    std::string in, out;
    usize capacity;
  } rows[] = {
      // İ (2 bytes -> 3), ASCII, the Kelvin sign (3 -> 1): 67 bytes in, 66 out.
      {true, "\xC4\xB0" + A62 + "\xE2\x84\xAA", "i\xCC\x87" + a62 + "k", 67},
      // ŉ (2 -> 3), ASCII, dotless ı (2 -> 1): 66 in, 66 out.
      {false, "\xC5\x89" + a62 + "\xC4\xB1", "\xCA\xBCN" + A62 + "I", 66},
      // 22 in, 23 out: the last byte doubles the room.
      {false, "\xC5\x89" + a20, "\xCA\xBCN" + A20, 44},
      {true, "\xC4\xB0", "i\xCC\x87", 8},
      {true, "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA", "kkk", 9},
      {false, x67, std::string(67, 'X'), 67},
      {true, "", "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    Str in{r.in.data(), r.in.size()};
    String got = r.lower ? alloc::str::to_lowercase(in) : alloc::str::to_uppercase(in);
    EXPECT_EQ(std::string(got.as_str().ptr, got.as_str().len), r.out);
    EXPECT_EQ(got.capacity(), r.capacity);
  }
}

}  // namespace

namespace {

// Case conversion passes characters that already have the target case through without a
// mapping lookup; that is right only while no such character has a different mapping.
TEST(CaseConversion, CharactersOfTheTargetCaseMapToThemselves) {
  namespace ud = quon::core::unicode::unicode_data;
  for (quon::u32 c = 0x80; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (ud::lowercase::lookup(c)) {
      ud::conversions::CaseMapping m = ud::conversions::to_lower(c);
      ASSERT_TRUE(m.chars[0] == c && m.chars[1] == 0) << std::hex << c;
    }
    if (ud::uppercase::lookup(c)) {
      ud::conversions::CaseMapping m = ud::conversions::to_upper(c);
      ASSERT_TRUE(m.chars[0] == c && m.chars[1] == 0) << std::hex << c;
    }
  }
}

}  // namespace
