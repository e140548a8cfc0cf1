// Panics whose place is part of the library's interface report exactly that place: the
// published file, line and column, or, where only the file is published, that file with
// the library's own line and column. Programs and their tests may match the whole report.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/harness.h"

TEST(PublishedPanicPlaces, EachPanicReportsItsPublishedPlace) {
  struct Case {
    const char* name;   // the program's case
    const char* place;  // "file:line:col", or a file alone (its line and column are ours)
  } cases[] = {
      {"map-key", "library/core/src/fmt/builders:985:13"},
      {"map-value", "library/core/src/fmt/builders:1061:13"},
      {"map-finish-non-exhaustive", "library/core/src/fmt/builders:1152:13"},
      {"map-finish", "library/core/src/fmt/builders:1201:13"},
      {"struct-fields", "library/core/src/fmt/mod:2359:9"},
      {"bignum", "library/core/src/num/bignum:388:1"},
      {"format", "library/alloc/src/fmt:650:14"},
      {"write-fmt", "library/std/src/io/mod:648:17"},
      {"strerror", "library/std/src/sys/pal/unix/os:136:13"},
      {"fd", "library/std/src/sys/fd/unix:694:23"},
      {"io-slice", "library/std/src/sys/io/io_slice/iovec:31:13"},
      {"io-slices", "library/std/src/io/mod:1586:13"},
      {"copy-probe", "library/std/src/sys/pal/unix/kernel_copy:628:22"},
      {"print", "library/std/src/io/stdio:1165:9"},
      {"capture", "library/std/src/io/stdio:1115:34"},
      {"clock64-read", "library/std/src/sys/pal/unix/time:124:72"},
      {"clock32-read", "library/std/src/sys/pal/unix/time:131:68"},
      {"clock32-nanos", "library/std/src/sys/pal/unix/time:133:58"},
      {"rwlock", "library/std/src/sys/sync/rwlock/futex"},
      {"reentrant", "library/std/src/sync/reentrant_lock"},
      {"sleep", "library/std/src/sys/thread/unix"},
      {"sleep-until", "library/std/src/sys/thread/unix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quon_test::ChildResult r = quon_test::run({.program = "published_panics",
                                               .args = {c.name},
                                               .env = {{"QUON_BACKTRACE", "0"}}});
    if (r.exited_with(3) && r.out.rfind("unavailable: ", 0) == 0) {
      std::printf("case %s not run on this machine: %s", c.name, r.out.c_str() + 13);
      continue;
    }
    std::smatch m;
    const std::regex report(" panicked at ([^\n]*):([0-9]+):([0-9]+):\n");
    ASSERT_TRUE(std::regex_search(r.err, m, report)) << r.describe() << r.err;
    std::string place = c.place;
    if (std::regex_match(place, std::regex(".*:[0-9]+:[0-9]+"))) {
      EXPECT_EQ(m[1].str() + ":" + m[2].str() + ":" + m[3].str(), place);
    } else {
      EXPECT_EQ(m[1].str(), place);
      EXPECT_NE(m[2].str(), "0");
      EXPECT_NE(m[3].str(), "0");
    }
  }
}
