// What the float-text tests share: the bits of a float (read by memcpy, never through a
// float register) and the scale of the long differential run (QUON_FLOAT_DIFF_SCALE=N
// multiplies every random count; unset or invalid is 1).
//
//   for (long i = 0; i < 100000 * quon_test::diff_scale(); ++i) ...
//   EXPECT_EQ(quon_test::bits64(ours), quon_test::bits64(theirs));
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/types.h"

namespace quon_test {

inline long diff_scale() {
  const char* s = ::std::getenv("QUON_FLOAT_DIFF_SCALE");
  long n = s ? ::std::atol(s) : 1;
  return n > 0 ? n : 1;
}

inline quon::u64 bits64(double v) {
  quon::u64 b;
  ::std::memcpy(&b, &v, 8);
  return b;
}

inline quon::u32 bits32(float v) {
  quon::u32 b;
  ::std::memcpy(&b, &v, 4);
  return b;
}

}  // namespace quon_test
