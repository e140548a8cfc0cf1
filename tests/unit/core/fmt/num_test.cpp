#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>

#include "core/fmt/num.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

TEST(IntegerDisplay, EdgeValues) {
  EXPECT_EQ(format_with(&num::display_u32, u32(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_u32, u32(9), {}), "9");
  EXPECT_EQ(format_with(&num::display_u32, u32(10), {}), "10");
  EXPECT_EQ(format_with(&num::display_u32, u32(1000), {}), "1000");
  EXPECT_EQ(format_with(&num::display_u32, u32(4294967295u), {}), "4294967295");
  EXPECT_EQ(format_with(&num::display_i32, i32(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_i32, i32(-1), {}), "-1");
  EXPECT_EQ(format_with(&num::display_i32, INT32_MAX, {}), "2147483647");
  EXPECT_EQ(format_with(&num::display_i32, INT32_MIN, {}), "-2147483648");
  EXPECT_EQ(format_with(&num::display_u64, u64(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_u64, UINT64_MAX, {}), "18446744073709551615");
  EXPECT_EQ(format_with(&num::display_u64, u64(4294967296ull), {}), "4294967296");
  EXPECT_EQ(format_with(&num::display_u64, u64(10000000000000000000ull), {}),
            "10000000000000000000");
  EXPECT_EQ(format_with(&num::display_i64, INT64_MAX, {}), "9223372036854775807");
  EXPECT_EQ(format_with(&num::display_i64, INT64_MIN, {}), "-9223372036854775808");
  EXPECT_EQ(format_with(&num::display_usize, usize(0xFFFFFFFFu), {}), "4294967295");
  EXPECT_EQ(format_with(&num::display_isize, isize(INT32_MIN), {}), "-2147483648");
  // Options go through pad_integral.
  EXPECT_EQ(format_with(&num::display_i32, i32(-7), {.zero = true, .width = 4}), "-007");
  EXPECT_EQ(format_with(&num::display_u32, u32(7), {.plus = true}), "+7");
}

TEST(IntegerDisplay, MatchesPrintfOnRandomValues) {
  std::mt19937_64 rng(12345);
  char want[32];
  for (int i = 0; i < 20000; ++i) {
    u64 v = rng() >> (rng() % 64);
    std::snprintf(want, sizeof want, "%" PRIu64, v);
    ASSERT_EQ(format_with(&num::display_u64, v, {}), want);
    i64 s = i64(v) * ((i & 1) ? -1 : 1);
    std::snprintf(want, sizeof want, "%" PRId64, s);
    ASSERT_EQ(format_with(&num::display_i64, s, {}), want);
    u32 w = u32(v);
    std::snprintf(want, sizeof want, "%" PRIu32, w);
    ASSERT_EQ(format_with(&num::display_u32, w, {}), want);
    std::snprintf(want, sizeof want, "%" PRIx64, v);
    ASSERT_EQ(format_with(&num::lower_hex_u64, v, {}), want);
    std::snprintf(want, sizeof want, "%" PRIX32, w);
    ASSERT_EQ(format_with(&num::upper_hex_u32, w, {}), want);
  }
}

TEST(IntegerHex, PrefixOnlyWithAlternate) {
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(0), {}), "0");
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(255), {}), "ff");
  EXPECT_EQ(format_with(&num::upper_hex_u32, u32(255), {.alternate = true}), "0xFF");
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(255), {.alternate = true, .zero = true, .width = 10}),
            "0x000000ff");
  EXPECT_EQ(format_with(&num::lower_hex_usize, usize(0xDEADBEEF), {.alternate = true}), "0xdeadbeef");
  EXPECT_EQ(format_with(&num::upper_hex_usize, usize(16), {}), "10");
  EXPECT_EQ(format_with(&num::lower_hex_u64, UINT64_MAX, {}), "ffffffffffffffff");
  EXPECT_EQ(format_with(&num::upper_hex_u64, u64(0x1ull << 60), {.alternate = true}),
            "0x1000000000000000");
}

TEST(IntegerHex, U128FromItsHalves) {
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0, 0}, {}), "0");
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0xabc, 0}, {.alternate = true}), "0xabc");
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0x5, 0x1}, {}), "10000000000000005");
  EXPECT_EQ(format_with(&num::upper_hex_u128, U128{UINT64_MAX, UINT64_MAX}, {}),
            std::string(32, 'F'));
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0, 0xf}, {.alternate = true, .zero = true, .width = 20}),
            "0x0f0000000000000000");
}

TEST(IntegerDigits, EndAtTheBufferEnd) {
  char buf[24];
  Str s = num::u64_fmt(1234567, buf, sizeof buf);
  EXPECT_EQ(std::string(s.ptr, s.len), "1234567");
  EXPECT_EQ(s.ptr + s.len, buf + sizeof buf);
  Str z = num::u32_fmt(0, buf, 10);
  EXPECT_EQ(std::string(z.ptr, z.len), "0");
  EXPECT_EQ(z.ptr, buf + 9);
}

}  // namespace
