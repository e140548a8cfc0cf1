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
