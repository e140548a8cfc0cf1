// The kernel's id of the calling thread (what `gettid` returns), for messages that name the
// thread, such as the default panic output.
//
// glibc's `gettid` is bound weakly: older C libraries lack it, and then the raw system call
// answers instead. The value is the signed 32-bit kernel id widened with sign extension.
//
//   u64 tid = std::sys::thread_id::current_os_id();
#pragma once

#include "core/types.h"

namespace quon::std::sys::thread_id {

u64 current_os_id();

}  // namespace quon::std::sys::thread_id
