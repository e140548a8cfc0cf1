/*
 * Checks UTF-8 validation together with the error text, the borrowing conversions, the chunk
 * iterator and lossy decoding. Hand-picked byte sequences pin down where an error is reported and
 * how long it is. Random and mutated inputs are then run through both the library and a reference
 * decoder, which must agree on the verdict, the error position and the replaced text. The small
 * helpers turn library results into std::string or a Result that the tests can compare directly.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <random>
#include <string>
#include <vector>

#include "alloc/borrow.h"
#include "alloc/string.h"
#include "core/str/converts.h"
#include "core/str/error.h"
#include "core/str/lossy.h"
#include "core/str/validations.h"
#include "support/utf8_reference.h"

using namespace quon;
using core::str::error::Utf8Error;

namespace {

std::vector<u8> bytes(std::initializer_list<int> b) {
  std::vector<u8> v;
  for (int x : b) v.push_back(u8(x));
  return v;
}

// For an empty vector, data() may be null, so the empty input can reach the validator as a null
// pointer with length 0.
core::result::Result<Unit, Utf8Error> validate(const std::vector<u8>& v) {
  return core::str::validations::run_utf8_validation(v.data(), v.size());
}

std::string utf8_error_text(Utf8Error e) {
  return quon_test::format_with(core::str::error::display_utf8_error, e, quon_test::Opts{});
}

// The text is copied into a std::string because the CowStr may borrow the bytes of v and is itself
// gone when this returns.
std::string lossy(const std::vector<u8>& v) {
  alloc::borrow::CowStr c = String::from_utf8_lossy(Slice<const u8>{v.data(), v.size()});
  return std::string(c.as_str().ptr, c.as_str().len);
}

// One invalid input with its expected error. valid_up_to counts the good bytes before the bad
// unit. An absent error_len means the input ended inside a sequence that more bytes could still
// complete.
struct ErrorCase {
  std::vector<u8> input;
  size_t valid_up_to;
  int error_len;  // 0: absent
};

TEST(Utf8Validation, ReportsWhereAndHowLongTheInvalidUnitIs) {
  // In {0x61, 0xE2, 0x82, 0x41} the 'a' is valid, so valid_up_to is 1. E2 82 is a good start of a
  // three-byte character that 0x41 breaks, so the unit is 2 bytes long and 0x41 is not part of it.
  // Without the 0x41 the length would be absent. For overlong and surrogate forms the second byte
  // is already wrong, so just the lead byte counts.
  const ErrorCase cases[] = {
      {bytes({0xC0, 0x80}), 0, 1},              // overlong
      {bytes({0xE0, 0x80, 0x80}), 0, 1},        // overlong three-byte form
      {bytes({0xED, 0xA0, 0x80}), 0, 1},        // surrogate
      {bytes({0xF4, 0x90, 0x80, 0x80}), 0, 1},  // above U+10FFFF
      {bytes({0xF5, 0x80, 0x80, 0x80}), 0, 1},  // lead byte that never leads
      {bytes({0x80}), 0, 1},
      {bytes({0xE2, 0x82}), 0, 0},              // truncated at the end
      {bytes({0x61, 0xF0, 0x90, 0x80}), 1, 0},
      {bytes({0x61, 0xE2, 0x82, 0x41}), 1, 2},
      {bytes({0xF0, 0x90, 0x80, 0x41}), 0, 3},
      {bytes({0xE2, 0x41}), 0, 1},              // wrong second byte before the end
      {bytes({0xF0, 0x90, 0x41}), 0, 2},        // wrong third byte before the end
      {bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
              'q', 0xFF}), 17, 1},              // after a run the block skip covers
  };
  for (const ErrorCase& c : cases) {
    auto r = validate(c.input);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.err().valid_up_to, c.valid_up_to);
    // Zero can stand for an absent length because the lengths that are present in the table run
    // from 1 to 3.
    EXPECT_EQ(r.err().error_len.is_some() ? int(*r.err().error_len) : 0, c.error_len);
  }
  // Several entries sit on the edges of the allowed ranges: U+D7FF and U+E000 on either side of
  // the surrogates, U+10FFFF as the last code point and U+0080 as the first two-byte one.
  const char* valid[] = {"", "a", "h\xC3\xA9llo", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                         "\xED\x9F\xBF", "\xEE\x80\x80", "\xF4\x8F\xBF\xBF", "\xC2\x80"};
  for (const char* s : valid) EXPECT_TRUE(validate(std::vector<u8>(s, s + strlen(s))).is_ok()) << s;
}

TEST(Utf8Validation, ErrorDisplayTexts) {
  EXPECT_EQ(utf8_error_text(Utf8Error{0, Option<u8>(u8(1))}),
            "invalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ(utf8_error_text(Utf8Error{1, None}), "incomplete utf-8 byte sequence from index 1");
  // Not padded: the text is written through a nested record.
  quon_test::Opts wide;
  wide.width = 60;
  EXPECT_EQ(quon_test::format_with(core::str::error::display_utf8_error, Utf8Error{1, None}, wide),
            "incomplete utf-8 byte sequence from index 1");
}

TEST(Utf8Validation, FromUtf8ViewsTheSameBytes) {
  std::vector<u8> v = bytes({'h', 0xC3, 0xA9});
  auto ok = core::str::converts::from_utf8(Slice<const u8>{v.data(), v.size()});
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().bytes(), v.data());
  EXPECT_EQ(ok.value().len, 3u);
  // 0x41 cannot continue the lead byte 0xC3, so just the 'h' remains valid. The view in ok still
  // points at these bytes and must not be used as text from here on.
  v[2] = 0x41;
  auto bad = core::str::converts::from_utf8_mut(Slice<u8>{v.data(), v.size()});
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.err().valid_up_to, 1u);
}

TEST(Utf8Chunks, SplitIntoValidRunsAndInvalidUnits) {
  // F0 90 80 is cut short by 'b', so it forms one 3-byte unit after "a". The first 0x80 closes the
  // run "b", and the second has no valid text before it, hence the empty run. The truncated E2 82
  // at the end is a single 2-byte unit.
  std::vector<u8> v = bytes({'a', 0xF0, 0x90, 0x80, 'b', 0x80, 0x80, 0xE2, 0x82});
  core::str::lossy::Utf8Chunks chunks(Slice<const u8>{v.data(), v.size()});
  std::vector<std::pair<std::string, size_t>> got;
  while (Option<core::str::lossy::Utf8Chunk> c = chunks.next())
    got.emplace_back(std::string(c->valid.ptr, c->valid.len), c->invalid.len);
  std::vector<std::pair<std::string, size_t>> want = {{"a", 3}, {"b", 1}, {"", 1}, {"", 2}};
  EXPECT_EQ(got, want);
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidUnitOnce) {
  // Three bytes that start one character give one U+FFFD, while the two stray continuation bytes
  // below give one each. The literal is split before "b" because b is a hex digit and would
  // otherwise be read into the \xBD escape.
  EXPECT_EQ(lossy(bytes({0x61, 0xF0, 0x90, 0x80, 0x62})), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy(bytes({0x80, 0x80})), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy(bytes({0xFF})), "\xEF\xBF\xBD");
  EXPECT_EQ(lossy(bytes({})), "");
}

// Random bytes (biased to the interesting ranges) and valid text with mutations, checked
// against the reference decoder: validation result, lossy text, and that lossy decoding
// borrows exactly when the input is valid.
TEST(Utf8Validation, AgreesWithReferenceDecoderOnRandomAndMutatedInput) {
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937 rng(2024);
  // Picks the encoded length first, so characters of one to four bytes are about equally common.
  // Surrogates cannot be encoded in UTF-8 and are swapped for U+FFFD.
  auto random_char = [&]() -> u32 {
    switch (rng() % 4) {
      case 0: return rng() % 0x80;
      case 1: return 0x80 + rng() % (0x800 - 0x80);
      case 2: { u32 c = 0x800 + rng() % (0x10000 - 0x800); return (c >= 0xD800 && c < 0xE000) ? 0xFFFD : c; }
      default: return 0x10000 + rng() % 0x100000;
    }
  };
  const u8 interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                            0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 40000; ++round) {
    std::vector<u8> v;
    // Some inputs long enough for the sixteen-byte block checks (with 3 bytes of look-back).
    bool long_input = round % 8 < 3;
    // Even rounds build loose bytes, odd rounds build valid text and then damage it. Long inputs
    // fall on rounds 0, 1 and 2 of each eight, so both kinds get them.
    if (round % 2 == 0) {
      size_t n = rng() % (long_input ? 200 : 40);
      for (size_t i = 0; i < n; ++i)
        v.push_back(rng() % 3 ? interesting[rng() % sizeof interesting] : u8(rng()));
    } else {
      size_t n = rng() % (long_input ? 150 : 30);
      for (size_t i = 0; i < n; ++i) {
        u8 buf[4];
        usize k = core::char_::methods::encode_utf8_raw_unchecked(random_char(), buf);
        v.insert(v.end(), buf, buf + k);
      }
      // Long texts get 0 or 1 mutations and short ones 0 to 2, so a good share stays valid and
      // exercises the borrowing path.
      int mutations = int(rng() % (long_input ? 2 : 3));
      // A truncation at position 0 can empty v, and the size is used as a divisor below, so the
      // loop stops there.
      for (int m = 0; m < mutations && !v.empty(); ++m) {
        size_t at = rng() % v.size();
        switch (rng() % 3) {
          case 0: v[at] = interesting[rng() % sizeof interesting]; break;
          case 1: v.erase(v.begin() + long(at)); break;
          default: v.resize(at); break;
        }
      }
    }
    auto want = quon_test::reference_validate(v);
    auto got = validate(v);
    // The err() calls below need a failed result, so the test must stop here if the two decoders
    // disagree.
    ASSERT_EQ(got.is_err(), want.has_value());
    if (want) {
      ASSERT_EQ(got.err().valid_up_to, want->valid_up_to);
      ASSERT_EQ(got.err().error_len.is_some(), want->error_len.has_value());
      if (want->error_len) {
        ASSERT_EQ(int(*got.err().error_len), *want->error_len);
      }
    }
    alloc::borrow::CowStr c = String::from_utf8_lossy(Slice<const u8>{v.data(), v.size()});
    ASSERT_EQ(std::string(c.as_str().ptr, c.as_str().len), quon_test::reference_lossy(v));
    ASSERT_EQ(c.is_borrowed(), !want.has_value());
  }
}

// Long inputs, so the sixteen-byte ASCII skip meets errors at every offset and alignment.
TEST(Utf8Validation, ErrorsAfterLongAsciiRunsAtEveryAlignment) {
  for (size_t off = 0; off < 16; ++off)
    for (size_t len = 0; len < 80; ++len) {
      std::vector<u8> v(off + len + 2, 'x');
      // 0xE2 opens a three-byte character and 0x28 cannot continue it, so the error is one byte
      // long and starts right after the len ASCII bytes.
      v[off + len] = 0xE2;
      v[off + len + 1] = 0x28;
      std::vector<u8> tail(v.begin() + long(off), v.end());
      auto r = validate(tail);
      ASSERT_TRUE(r.is_err());
      ASSERT_EQ(r.err().valid_up_to, len);
      ASSERT_EQ(int(*r.err().error_len), 1);
    }
}

}  // namespace
