// Reading two pipes to their ends at once, so that a child blocked writing one of them
// never waits for a parent blocked reading the other.
//
// Both descriptors are made non-blocking and polled together; whichever has data is
// drained into its buffer until it would block. When one reaches end of file the other is
// switched back to blocking mode and read to its end. Both descriptors are closed on return.
//
//   Vec<u8> out, err;
//   io::Result<Unit> r = read2(std::move(out_pipe), &out, std::move(err_pipe), &err);
#pragma once

#include "alloc/vec.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fd/unix.h"

namespace quon::std::sys::pal::unix::pipe {

std::io::Result<Unit> read2(fd::unix::FileDesc p1, ::quon::alloc::vec::Vec<u8>* v1, fd::unix::FileDesc p2,
                            ::quon::alloc::vec::Vec<u8>* v2);

// Reads `fd` until end of file into `v`, repeating interrupted reads; the spare capacity is
// read into directly.
std::io::Result<Unit> read_to_end(const fd::unix::FileDesc& fd, ::quon::alloc::vec::Vec<u8>* v);

}  // namespace quon::std::sys::pal::unix::pipe
