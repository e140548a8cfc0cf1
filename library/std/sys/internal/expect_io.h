// The panic of an I/O result the OS layer cannot do without: "<message>: <error's Debug>",
// the form of unwrapping a result with a message. Used where a failure is treated as
// impossible (a clock that cannot be read, a random source that cannot be opened), which
// may not call up into `std::io` for the error's Debug form.
//
//   if (fd < 0) expect_io::expect_failed("failed to open /dev/random"_s,
//                                        io::Error::from_raw_os_error(errno), QUON_HERE);
#pragma once

#include "core/panic/location.h"
#include "core/str.h"
#include "std/io/error.h"

namespace quon::std::sys::internal::expect_io {

[[noreturn, gnu::cold]] void expect_failed(Str message, io::Error error, const Location* location);

}  // namespace quon::std::sys::internal::expect_io
