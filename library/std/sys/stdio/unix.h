// The raw standard-error writer: `write` on descriptor 2 (through the descriptor code,
// borrowing the descriptor) with no buffer, no lock and no
// allocation. Fatal runtime errors, the default panic hook and allocation failure use it,
// so it must work when the heap, the stream locks or the panic machinery are broken.
//
//   std::sys::stdio::unix::Stderr err;
//   err.write_fmt(&args);   // errors are the caller's to ignore
#pragma once

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::std::sys::stdio::unix {

struct Stderr {
  // Writes all of [data, data+len): EINTR retries, 0 is the write-zero error, any other
  // error stops. Returns 0 on success, else the errno value (-1 for write-zero).
  i32 write_all(const char* data, usize len);
  // Formats into descriptor 2 through `write_all`; true when everything was written.
  bool write_fmt(const core::fmt::Arguments* args);
  // The `core::fmt::Write` side: `write_all` with the error reduced to fmt's failure.
  core::fmt::Result write_str(Str s);
  core::fmt::WriteRef as_write();
};

}  // namespace quon::std::sys::stdio::unix
