// `UCred`: the credentials of a Unix-domain socket's peer, as the kernel recorded them
// when the connection (or the pair) was made. The pid is always known on Linux.
//
//   auto c = stream.peer_cred();
//   if (c.is_ok() && c.value().uid == 0) ...;
//   i32 pid = *c.value().pid;
#pragma once

#include "core/option.h"
#include "core/types.h"

namespace quon::std::os::unix::net::ucred {

struct UCred {
  u32 uid;
  u32 gid;
  Option<i32> pid;
};

}  // namespace quon::std::os::unix::net::ucred
