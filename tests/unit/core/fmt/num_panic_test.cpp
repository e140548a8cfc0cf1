// The one panic of integer formatting: the 128-bit digit routine checks the caller's buffer.
#include <gtest/gtest.h>

#include "core/fmt/num.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
namespace num = quon::core::fmt::num;

namespace {

TEST(IntegerDigitsPanic, WideRoutineRefusesAShortBuffer) {
  quon::test::PanicCapture cap;
  char buf[39];
  EXPECT_EQ(cap.caught_text([&] {
    num::u128_fmt(U128{1234, 0}, buf, 3);
  }),
            "index out of bounds: the len is 3 but the index is 3");
  EXPECT_EQ(cap.caught_text([&] {
    num::u128_fmt(U128{~0ull, ~0ull}, buf, 38);
  }),
            "index out of bounds: the len is 38 but the index is 38");
}

}  // namespace
