#include <gtest/gtest.h>

#include "support/ucd_extract.h"
#include "core/char/methods.h"

using namespace quon;
using namespace quon::core::char_::methods;
using quon::test::expect_every_code_point;
using quon::test::UcdExtract;

namespace {

// The queries as callers see them: the ASCII fast path and the tables together must give
// the Unicode property for every code point, ASCII included.
TEST(CharProperties, MatchTheExtractEverywhere) {
  const UcdExtract& ucd = UcdExtract::get();
  const std::vector<bool>& alpha = ucd.set("Alphabetic");
  const std::vector<bool>& numeric = ucd.set("N");
  const std::vector<bool>& lower = ucd.set("Lowercase");
  const std::vector<bool>& upper = ucd.set("Uppercase");
  const std::vector<bool>& space = ucd.set("White_Space");
  expect_every_code_point("is_alphabetic", is_alphabetic, [&](u32 c) { return bool(alpha[c]); });
  expect_every_code_point("is_numeric", is_numeric, [&](u32 c) { return bool(numeric[c]); });
  expect_every_code_point("is_alphanumeric", is_alphanumeric,
                          [&](u32 c) { return alpha[c] || numeric[c]; });
  expect_every_code_point("is_lowercase", is_lowercase, [&](u32 c) { return bool(lower[c]); });
  expect_every_code_point("is_uppercase", is_uppercase, [&](u32 c) { return bool(upper[c]); });
  expect_every_code_point("is_whitespace", is_whitespace, [&](u32 c) { return bool(space[c]); });
}

}  // namespace
