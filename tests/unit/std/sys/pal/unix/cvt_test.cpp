// cvt turns -1 into the thread's errno; cvt_r repeats only EINTR.
#include "std/sys/pal/unix/cvt.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace {

using quon::std::sys::pal::unix::cvt;
using quon::std::sys::pal::unix::cvt_r;

TEST(Cvt, MinusOneIsErrnoOtherValuesPassThrough) {
  errno = EBADF;
  auto bad = cvt(int(-1));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(*bad.err().raw_os_error(), EBADF);
  // A different errno from the first case, so an answer left over from EBADF would show.
  errno = ENOENT;
  auto bad64 = cvt(int64_t(-1));
  ASSERT_TRUE(bad64.is_err());
  EXPECT_EQ(*bad64.err().raw_os_error(), ENOENT);
  // errno is still ENOENT here, so success must rest on the value alone; -2 shows that other
  // negatives are not failures.
  for (int v : {0, 7, -2}) {
    auto ok = cvt(v);
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value(), v);
  }
}

TEST(Cvt, RetriesInterruptionsOnly) {
  int calls = 0;
  auto r = cvt_r([&] {
    ++calls;
    // Calls 1 and 2 fail with EINTR and call 3 returns 5, hence the count of 3.
    if (calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 5;
  });
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 5);
  EXPECT_EQ(calls, 3);

  calls = 0;
  // This closure never succeeds, so retrying on EAGAIN without limit would hang the test.
  auto e = cvt_r([&] {
    ++calls;
    errno = EAGAIN;
    return -1;
  });
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(*e.err().raw_os_error(), EAGAIN);
  EXPECT_EQ(calls, 1);
}

}  // namespace
