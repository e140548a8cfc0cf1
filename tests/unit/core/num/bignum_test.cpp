/*
 * Checks big-number arithmetic by comparing debug text, which shows the digits in use from the
 * most significant down, and by reaching one value along different routes. The type with three
 * 8-bit digits makes carries and borrows appear with small numbers. Operations change the number
 * in place and can be chained.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/num/bignum.h"
#include "support/test_sink.h"

using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;
using quon::core::num::bignum::Big32x40;
using quon::core::num::bignum::tests::Big8x3;

namespace {

std::string debug(const Big32x40& b) {
  return quon_test::format_with(&quon::core::num::bignum::debug_big32x40, b, {});
}
std::string debug(const Big8x3& b) {
  return quon_test::format_with(&quon::core::num::bignum::tests::debug_big8x3, b, {});
}

TEST(Bignum, SmallWidthCarriesAndBorrows) {
  EXPECT_EQ(debug(Big8x3::from_u64(0)), "0x0");
  EXPECT_EQ(debug(Big8x3::from_u64(0x0102)), "0x1_02");
  EXPECT_EQ(debug(Big8x3::from_small(0xFF).add_small(1)), "0x1_00");
  EXPECT_EQ(debug(Big8x3::from_u64(0xFFFF).add(Big8x3::from_u64(0xFFFF))), "0x1_ff_fe");
  // The borrow runs through two digits and empties the top one, which stays in use and is printed
  // as 0.
  EXPECT_EQ(debug(Big8x3::from_u64(0x10000).sub(Big8x3::from_small(1))), "0x0_ff_ff");
  EXPECT_EQ(debug(Big8x3::from_u64(0xFFFF).mul_small(0xFF)), "0xfe_ff_01");
  EXPECT_EQ(debug(Big8x3::from_small(1).mul_pow2(23)), "0x80_00_00");
  // A shift by 9 is one whole digit plus one bit: 0x81 * 512 = 0x10200.
  EXPECT_EQ(debug(Big8x3::from_small(0x81).mul_pow2(9)), "0x1_02_00");
  EXPECT_EQ(debug(Big8x3::from_small(1).mul_pow5(6)), "0x3d_09");  // 15625
  // Digit arrays are least significant first.
  u8 digits[] = {0x02, 0x01};                                         // 0x0102
  EXPECT_EQ(debug(Big8x3::from_u64(0x0304).mul_digits(digits, 2)), "0x3_0a_08");
  Big8x3 q = Big8x3::from_u64(1000000);
  // The quotient replaces `q` and the remainder is returned: 1000000 = 7 * 142857 + 1.
  EXPECT_EQ(q.div_rem_small(7), 1000000 % 7);
  EXPECT_EQ(debug(q), "0x2_2e_09");  // 142857
}

TEST(Bignum, BitQueriesAndOrder) {
  // 2^32 + 5 has bits 0, 2 and 32 set, so the queries cross a digit boundary.
  Big32x40 b = Big32x40::from_u64(0x1'0000'0005ull);
  EXPECT_EQ(b.bit_length(), 33u);
  EXPECT_TRUE(b.get_bit(0) && !b.get_bit(1) && b.get_bit(2) && b.get_bit(32));
  EXPECT_EQ(Big32x40::from_u64(0).bit_length(), 0u);
  EXPECT_TRUE(Big32x40::from_u64(0).is_zero());
  Big32x40 z = Big32x40::from_u64(1).sub(Big32x40::from_small(1));
  EXPECT_TRUE(z.is_zero());
  EXPECT_EQ(z.size, 1u);
  // Order compares values, whatever the sizes in use.
  EXPECT_TRUE(z == Big32x40::from_u64(0));
  EXPECT_TRUE(Big32x40::from_u64(1ull << 32) > Big32x40::from_u64(0xFFFFFFFF));
  EXPECT_TRUE(Big32x40::from_u64(5) < Big32x40::from_u64(6));
  EXPECT_EQ(debug(Big32x40::from_u64(0x1'0000'0005ull)), "0x1_00000005");
}

TEST(Bignum, WideProductsMatchShifts) {
  // 10^40 by repeated mul_small, by mul_pow5 + mul_pow2, and by a digit-array product.
  Big32x40 a = Big32x40::from_small(1);
  for (int i = 0; i < 40; ++i) a.mul_small(10);
  Big32x40 b = Big32x40::from_small(1);
  // 10^40 = 5^40 * 2^40.
  b.mul_pow5(40).mul_pow2(40);
  EXPECT_TRUE(a == b);
  Big32x40 c = Big32x40::from_small(1);
  for (int i = 0; i < 20; ++i) c.mul_small(10);
  // The factor's digits are read from this separate copy, so they stay unchanged while `c` is
  // overwritten. 10^20 needs 67 bits, hence three digits.
  Big32x40 d = c;
  auto used = d.digits();
  EXPECT_EQ(used.len, 3u);
  c.mul_digits(used.ptr, used.len);
  EXPECT_TRUE(a == c);
  EXPECT_EQ(debug(a), "0x1d_6329f1c3_5ca4bfab_b9f56100_00000000");
}

}  // namespace
