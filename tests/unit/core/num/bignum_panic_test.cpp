/*
 * Checks the panic messages of big-number operations that run out of digits or break a
 * precondition, by running each one inside a PanicCapture.
 */
#include <gtest/gtest.h>

#include "core/num/bignum.h"
#include "support/panic_capture.h"

using quon::core::num::bignum::Big32x40;
using quon::core::num::bignum::tests::Big8x3;

namespace {

TEST(Bignum, ExactlyFortyDigitsFitAndOneMorePanics) {
  quon::test::PanicCapture cap;
  Big32x40 full = Big32x40::from_small(1);
  // 2^1279 sets the top bit of digit 39, so all 40 digits are in use and any carry out needs index
  // 40.
  full.mul_pow2(40 * 32 - 1);
  EXPECT_EQ(full.size, 40u);
  EXPECT_EQ(full.bit_length(), 1280u);
  Big32x40 again = full;
  EXPECT_EQ(cap.caught_text([&] { again.mul_small(2); }),
            "index out of bounds: the len is 40 but the index is 40");
  // Starts from a fresh copy, as the operation that panicked may have changed the number.
  again = full;
  EXPECT_EQ(cap.caught_text([&] { again.add(full); }),
            "index out of bounds: the len is 40 but the index is 40");
  EXPECT_EQ(cap.record.file, "library/core/src/num/bignum");
  EXPECT_EQ(cap.record.line, 388u);
}

TEST(Bignum, ContractPanics) {
  quon::test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([] { Big32x40::from_small(1).sub(Big32x40::from_small(2)); }),
            "assertion failed: noborrow");
  // 1280 / 32 = 40 whole digits, the first shift distance refused; for Big8x3 it is 24 / 8 = 3.
  EXPECT_EQ(cap.caught_text([] { Big32x40::from_small(1).mul_pow2(1280); }),
            "assertion failed: digits < 40");
  EXPECT_EQ(cap.caught_text([] { Big32x40::from_small(1).div_rem_small(0); }),
            "assertion failed: other > 0");
  EXPECT_EQ(cap.caught_text([] { Big8x3::from_small(1).mul_pow2(24); }),
            "assertion failed: digits < 3");
  EXPECT_EQ(cap.record.file, "library/core/src/num/bignum");
}

}  // namespace
