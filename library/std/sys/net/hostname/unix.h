// The host-name calls: the name's largest length the system states, and `gethostname`.
//
//   Option<usize> max = host_name_max();
//   io::Result<bool> fit = gethostname(Slice<u8>{buf, n});   // false: buffer too small
#pragma once

#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::sys::net::hostname::unix {

// `sysconf(_SC_HOST_NAME_MAX)`; nothing when the limit is unknown.
Option<usize> host_name_max();
// `gethostname` into `buf`: the name's length when a NUL ended it within the buffer;
// nothing when the buffer was too small (no NUL, ENAMETOOLONG, EINVAL).
std::io::Result<Option<usize>> gethostname(Slice<u8> buf);

}  // namespace quon::std::sys::net::hostname::unix
