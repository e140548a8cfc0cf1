/*
 * Compares is_printable with the flags from the Unicode data extract, looked up by code point, so
 * that a wrong table entry shows up.
 */
#include "core/unicode/printable.h"

#include <gtest/gtest.h>

#include "support/ucd_extract.h"

using namespace quon;
using quon::test::UcdExtract;

namespace {

TEST(Printable, MatchesTheGeneralCategoriesEverywhere) {
  const std::vector<bool> expected = UcdExtract::get().printable();
  quon::test::expect_every_code_point("is_printable", core::unicode::printable::is_printable,
                                      [&](u32 c) { return bool(expected[c]); });
}

}  // namespace
