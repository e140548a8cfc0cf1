// The ids of this process and its parent.
//
//   u32 me = ids::getpid();   u32 parent = ids::getppid();
#pragma once

#include "core/types.h"

namespace quon::std::sys::process::unix::ids {

u32 getpid();
u32 getppid();

}  // namespace quon::std::sys::process::unix::ids
