// How many threads the program can usefully run at once: the smallest of the control-group
// CPU quota, the calling thread's CPU affinity and the number of online processors.
//
// The quota (std/sys/thread/unix/cgroups.h) is raised to at least 1. The affinity set's
// CPU count, when the query succeeds and the count is not zero, is capped at the quota;
// otherwise the online count is, and an online count of 0 is the fixed error "the number of
// hardware threads is not known for the target platform" (NotFound), a failed query the OS
// error. A result is never 0. Nothing is cached: every call reads the control-group files
// and asks the kernel again, so a changed quota or affinity shows at the next call.
//
//   io::Result<usize> n = std::thread::available_parallelism();
//   usize workers = n.is_ok() ? n.value() : 1;
//   for (usize i = 0; i < workers; ++i) spawn(work);
#pragma once

#include "core/export.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::thread {

QUON_EXPORT io::Result<usize> available_parallelism();

namespace detail {
// The estimate under a quota that is already at least 1 (`QUOTA_UNKNOWN` for none).
io::Result<usize> parallelism_within(usize quota);
}  // namespace detail

}  // namespace quon::std::thread
