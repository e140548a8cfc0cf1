// A minimal sink on descriptor 1 for the examples, written the way a program without the
// standard streams would: every piece of text goes straight to `write`.
//
//   StdoutSink out;
//   core::fmt::write(core::fmt::as_write(out), args);
#pragma once

#include <errno.h>
#include <unistd.h>

#include "core/fmt/formatter.h"
#include "core/fmt/write.h"
#include "core/str.h"

struct StdoutSink {
  quon::core::fmt::Result write_str(quon::Str s) {
    while (s.len != 0) {
      ssize_t n = ::write(1, s.ptr, s.len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return quon::core::fmt::Result::Err;
      s = s.sub(quon::usize(n), s.len);
    }
    return quon::core::fmt::Result::Ok;
  }
};

// Formats `args` onto descriptor 1; false when the output failed.
inline bool print(const quon::core::fmt::Arguments* args) {
  StdoutSink out;
  return quon::core::fmt::write(quon::core::fmt::as_write(out), args) ==
         quon::core::fmt::Result::Ok;
}
