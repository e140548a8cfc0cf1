#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string.h>

#include "std/hash/random.h"
#include "std/random.h"

namespace {

TEST(RandomState, DebugNeverShowsTheKeys) {
  quon::std::hash::random::RandomState s{0x1234, 0x5678};
  quon_test::RecordingSink sink;
  quon_test::Formatter f(sink.ref(), quon_test::Opts{}.options());
  ASSERT_EQ(quon::std::hash::random::debug_random_state(&s, &f), quon_test::Result::Ok);
  EXPECT_EQ(sink.out, "RandomState { .. }");
}

// Two draws of 32 bytes agree only with probability 2^-256: equal draws, or an untouched
// buffer, mean the bytes did not come from the kernel.
TEST(RandomSource, FillsTheWholeBufferWithFreshBytes) {
  for (bool insecure : {false, true}) {
    unsigned char a[33], b[33];
    memset(a, 0, sizeof a);
    memset(b, 0, sizeof b);
    if (insecure) {
      auto s = quon::std::hash::random::RandomState::new_();
      auto t = quon::std::hash::random::RandomState::new_();
      memcpy(a, &s, 16);
      memcpy(b, &t, 16);
      EXPECT_NE(memcmp(a, b, 16), 0);
    } else {
      quon::std::random::DefaultRandomSource src;
      src.fill_bytes(quon::Slice<quon::u8>{a, 32});
      src.fill_bytes(quon::Slice<quon::u8>{b, 32});
      EXPECT_NE(memcmp(a, b, 32), 0);
      EXPECT_EQ(a[32], 0) << "wrote past the buffer";
      static const unsigned char zero[32] = {};
      EXPECT_NE(memcmp(a, zero, 32), 0);
    }
  }
}

}  // namespace
