#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include "std/sys/pal/unix/pipe.h"

using quon::std::sys::fd::unix::FileDesc;
using quon::u8;

namespace {

void write_all(int fd, size_t n, char c) {
  std::string buf(n, c);
  for (size_t done = 0; done < n;) {
    ssize_t w = write(fd, buf.data() + done, n - done);
    ASSERT_GT(w, 0);
    done += size_t(w);
  }
}

}  // namespace

// Both pipes are drained whichever ends first and however much more than a pipe buffer the
// other still carries; a writer that fills one pipe while the reader waits on the other
// would hang a reader that read them one after the other.
TEST(Read2, CollectsBothPipesInAnyOrder) {
  struct Case {
    const char* what;
    size_t first, second;  // bytes written to pipe 1, then to pipe 2
    bool close_first_early;  // pipe 1 ends before pipe 2 is written
  } cases[] = {
      {"first ends at once, second is long", 0, 300000, true},
      {"second long before the first gets anything", 300000, 300000, false},
      {"both short", 10, 20, false},
      {"both empty", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int a[2], b[2];
    ASSERT_EQ(pipe2(a, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(b, O_CLOEXEC), 0);
    std::thread writer([&] {
      if (c.close_first_early) {
        write_all(a[1], c.first, 'a');
        close(a[1]);
        write_all(b[1], c.second, 'b');
        close(b[1]);
      } else {
        // The second pipe is filled first, past its buffer: only a reader of both gets on.
        write_all(b[1], c.second, 'b');
        write_all(a[1], c.first, 'a');
        close(a[1]);
        close(b[1]);
      }
    });
    quon::alloc::vec::Vec<u8> v1, v2;
    auto r = quon::std::sys::pal::unix::pipe::read2(FileDesc::from_raw_fd(a[0]), &v1, FileDesc::from_raw_fd(b[0]), &v2);
    writer.join();
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1.as_ptr()), v1.len()), std::string(c.first, 'a'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v2.as_ptr()), v2.len()), std::string(c.second, 'b'));
    // read2 closed both reading ends.
    EXPECT_EQ(fcntl(a[0], F_GETFD), -1);
    EXPECT_EQ(fcntl(b[0], F_GETFD), -1);
  }
}
