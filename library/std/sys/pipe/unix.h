// Anonymous pipes: `pipe2` with O_CLOEXEC, both ends owned.
//
//   io::Result<Pipe> p = anon_pipe();
//   p.value().write.write(bytes);   p.value().read.read(buf);
#pragma once

#include "core/export.h"
#include "std/io/error.h"
#include "std/sys/fd/unix.h"

namespace quon::std::sys::pipe::unix {

struct Pipe {
  fd::unix::FileDesc read;
  fd::unix::FileDesc write;
};

QUON_EXPORT std::io::Result<Pipe> anon_pipe();

}  // namespace quon::std::sys::pipe::unix
