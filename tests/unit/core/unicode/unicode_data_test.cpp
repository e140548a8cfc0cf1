#include "core/unicode/unicode_data.h"

#include <gtest/gtest.h>

#include "core/unicode/printable.h"
#include "support/ucd_extract.h"

using namespace quon;
using namespace quon::core::unicode;
using namespace quon::core::unicode::unicode_data;
using quon::test::expect_every_code_point;
using quon::test::UcdExtract;

namespace {

TEST(UnicodeData, SkipSearchPropertiesMatchTheExtractEverywhere) {
  const UcdExtract& ucd = UcdExtract::get();
  // The name does double duty: it is the key of the set in the extract and the label passed on for
  // reporting. It must therefore match the extract's spelling.
  struct Property {
    const char* name;
    bool (*lookup)(u32);
  };
  const Property properties[] = {
      {"Alphabetic", alphabetic::lookup_slow},
      {"Case_Ignorable", case_ignorable::lookup_slow},
      {"Cased", cased::lookup_slow},
      {"Grapheme_Extend", grapheme_extend::lookup_slow},
      {"N", n::lookup_slow},
  };
  for (const Property& p : properties) {
    const std::vector<bool>& expected = ucd.set(p.name);
    expect_every_code_point(p.name, p.lookup, [&](u32 c) { return bool(expected[c]); });
  }
}

// Printable: not a control, format, surrogate, private-use or unassigned code point and
// not a separator, except the space; checked at every code point, so the per-block
// indexes that start the run walk cannot drift from the runs.
TEST(UnicodeData, PrintableMatchesTheExtractEverywhere) {
  const UcdExtract& ucd = UcdExtract::get();
  std::vector<const std::vector<bool>*> excluded;
  for (const char* cat : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}) excluded.push_back(&ucd.set(cat));
  expect_every_code_point("printable", printable::is_printable, [&](u32 c) {
    if (c == 0x20) return true;
    for (const std::vector<bool>* set : excluded)
      if ((*set)[c]) return false;
    return true;
  });
}

// The bitsets and the white-space map leave ASCII to the callers' fast paths.
TEST(UnicodeData, BitsetsAndWhiteSpaceMatchTheExtractAboveAscii) {
  const UcdExtract& ucd = UcdExtract::get();
  const std::vector<bool>& lower = ucd.set("Lowercase");
  const std::vector<bool>& upper = ucd.set("Uppercase");
  const std::vector<bool>& space = ucd.set("White_Space");
  // For ASCII the expected answer is false whatever the extract says: 'a' is Lowercase there, yet
  // the lookup must return false. A caller that skips its own ASCII check would get wrong answers
  // for these characters.
  expect_every_code_point("Lowercase", lowercase::lookup,
                          [&](u32 c) { return c >= 0x80 && lower[c]; });
  expect_every_code_point("Uppercase", uppercase::lookup,
                          [&](u32 c) { return c >= 0x80 && upper[c]; });
  expect_every_code_point("White_Space", white_space::lookup,
                          [&](u32 c) { return c >= 0x80 && space[c]; });
}

TEST(UnicodeData, CaseMappingsMatchTheExtractEverywhere) {
  const UcdExtract& ucd = UcdExtract::get();
  // The string is the key into the extract, the label for reporting and, through its first letter,
  // the choice of function.
  for (const char* direction : {"lower", "upper"}) {
    conversions::CaseMapping (*convert)(u32) =
        direction[0] == 'l' ? conversions::to_lower : conversions::to_upper;
    // Builds the three-slot form that the library returns. A code point with no mapping maps to
    // itself, so 'A' to upper gives {'A', 0, 0}, while U+00DF gives {'S', 'S', 0}. A mapping in
    // the extract must have at most three entries, or the copy would run past the end of out.
    auto expected = [&](u32 c) {
      std::vector<u32> out{c, 0, 0};
      if (const std::vector<u32>* to = ucd.mapping(direction, c)) {
        out.assign(3, 0);
        std::copy(to->begin(), to->end(), out.begin());
      }
      return out;
    };
    // The fixed array is turned into a vector so that the result can be compared with expected by
    // value.
    auto actual = [&](u32 c) {
      conversions::CaseMapping m = convert(c);
      return std::vector<u32>{m.chars[0], m.chars[1], m.chars[2]};
    };
    expect_every_code_point(direction, actual, expected);
  }
  // ASCII takes the arithmetic path, so the tables hold only the rest: 26 letters fewer.
  EXPECT_EQ(conversions::LOWERCASE_TABLE_LEN + 26, ucd.mapping_count("lower"));
  // The counts catch what the loop above cannot, such as a needless table entry that maps a code
  // point to itself.
  EXPECT_EQ(conversions::UPPERCASE_TABLE_LEN + 26, ucd.mapping_count("upper"));
}

// Facts of Unicode 17.0 that do not depend on the extract, so a wrong or stale extract
// fails here even though the exhaustive tests agree with it.
TEST(UnicodeData, FixedFactsOfTheData) {
  // One hand-checked fact. The query pointer lets rows for different properties share a single
  // table.
  struct Row {
    const char* what;
    bool (*query)(u32);
    u32 c;
    bool expected;
  };
  // Many rows sit on an edge. U+02FF and U+0300 lie on either side of the start of a range, as do
  // U+00BF and U+00C0. U+2000 and U+200A are the ends of a run of spaces, with U+200B just past
  // it. U+1620 shares its high byte with the space U+1680 but is not a space. U+10FFFF, the last
  // code point, checks that a lookup copes with input beyond its last range.
  const Row rows[] = {
      {"Grapheme_Extend", grapheme_extend::lookup_slow, 0x0300, true},  // combining grave
      {"Grapheme_Extend", grapheme_extend::lookup_slow, 0x02FF, false},
      {"Grapheme_Extend", grapheme_extend::lookup_slow, 0x10FFFF, false},
      {"Lowercase", lowercase::lookup, 0x00AA, true},  // ª, the first lowercase above ASCII
      {"Lowercase", lowercase::lookup, 0x00BA, true},  // º
      {"Lowercase", lowercase::lookup, 0x00A9, false},
      {"Lowercase", lowercase::lookup, 'a', false},  // ASCII is the caller's
      {"Lowercase", lowercase::lookup, 0x10FFFF, false},
      {"Uppercase", uppercase::lookup, 0x00C0, true},  // À
      {"Uppercase", uppercase::lookup, 0x00BF, false},
      {"Uppercase", uppercase::lookup, 0x1F189, true},  // in the last block of the map
      {"Uppercase", uppercase::lookup, 0x10FFFF, false},
      {"Alphabetic", alphabetic::lookup_slow, 0x10FFFF, false},
      {"Cased", cased::lookup_slow, 0x10FFFF, false},
      {"Case_Ignorable", case_ignorable::lookup_slow, 0x10FFFF, false},
      {"N", n::lookup_slow, 0x10FFFF, false},
      {"White_Space", white_space::lookup, 0x0085, true},
      {"White_Space", white_space::lookup, 0x00A0, true},
      {"White_Space", white_space::lookup, 0x1680, true},
      {"White_Space", white_space::lookup, 0x2000, true},
      {"White_Space", white_space::lookup, 0x200A, true},
      {"White_Space", white_space::lookup, 0x2028, true},
      {"White_Space", white_space::lookup, 0x2029, true},
      {"White_Space", white_space::lookup, 0x202F, true},
      {"White_Space", white_space::lookup, 0x205F, true},
      {"White_Space", white_space::lookup, 0x3000, true},
      {"White_Space", white_space::lookup, 0x200B, false},  // zero width space
      {"White_Space", white_space::lookup, 0xFEFF, false},
      {"White_Space", white_space::lookup, 0x3085, false},  // same low byte as U+0085
      {"White_Space", white_space::lookup, 0x1620, false},
      {"White_Space", white_space::lookup, 0x10FFFF, false},
      {"printable", printable::is_printable, 0x00AD, false},  // soft hyphen
      {"printable", printable::is_printable, 0xE000, false},  // private use
      {"printable", printable::is_printable, 0xFFFD, true},
      {"printable", printable::is_printable, 0x0378, false},  // unassigned
      {"printable", printable::is_printable, 0x20C1, true},   // new in Unicode 17.0
      {"printable", printable::is_printable, 0x0020, true},
      {"printable", printable::is_printable, 0x007F, false},
      {"printable", printable::is_printable, 0x00A0, false},  // no-break space, Zs
      {"printable", printable::is_printable, 0x1F600, true},
      {"printable", printable::is_printable, 0x20000, true},   // CJK extension B
      {"printable", printable::is_printable, 0x2A6E0, false},  // between CJK blocks
      {"printable", printable::is_printable, 0xE0100, true},   // variation selector
      {"printable", printable::is_printable, 0xE01F0, false},
      {"printable", printable::is_printable, 0x10FFFF, false},
  };
  // The code point is printed in hex, so a failure names it in the usual U+ notation.
  for (const Row& r : rows)
    EXPECT_EQ(r.query(r.c), r.expected) << r.what << " of U+" << std::hex << r.c;

  // The expected array lists the mapped characters in order, with zeros in the unused slots.
  struct Mapping {
    conversions::CaseMapping (*convert)(u32);
    u32 c;
    u32 expected[3];
  };
  // U+FB03 fills all three slots, so a reader of the result cannot count on a closing zero and
  // must also stop after three. U+00FF maps to U+0178, which shows that an uppercase form can lie
  // outside the block of its lowercase letter.
  const Mapping mappings[] = {
      {conversions::to_lower, 0x0130, {'i', 0x0307, 0}},  // İ: the only two-character lower
      {conversions::to_lower, 'I', {'i', 0, 0}},
      {conversions::to_lower, 0x00C0, {0x00E0, 0, 0}},
      {conversions::to_lower, 0x03A3, {0x03C3, 0, 0}},  // final sigma is the string's job
      {conversions::to_lower, 0x10FFFF, {0x10FFFF, 0, 0}},
      {conversions::to_upper, 0x00DF, {'S', 'S', 0}},  // ß
      {conversions::to_upper, 0xFB03, {'F', 'F', 'I'}},  // ﬃ
      {conversions::to_upper, 0x0149, {0x02BC, 'N', 0}},  // ŉ
      {conversions::to_upper, 'z', {'Z', 0, 0}},
      {conversions::to_upper, 0x00FF, {0x0178, 0, 0}},
      {conversions::to_upper, 0x10FFFF, {0x10FFFF, 0, 0}},
  };
  for (const Mapping& m : mappings) {
    conversions::CaseMapping got = m.convert(m.c);
    // All three slots are compared, so leftover values after a short mapping fail too.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(got.chars[i], m.expected[i]) << "position " << i << " of U+" << std::hex << m.c;
  }
}

}  // namespace
