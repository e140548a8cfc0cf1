// File metadata of an open descriptor: the type bits and the size, from `fstat64`. The
// files subsystem grows this into the full metadata; the copy engine needs only these.
//
//   io::Result<FileAttr> a = fstat(fd);
//   if (a.is_ok() && a.value().is_file()) ...;
#pragma once

#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::sys::fs::unix {

struct FileAttr {
  u32 mode;
  u64 size;

  bool is_file() const;
  bool is_fifo() const;
  bool is_socket() const;
  bool is_block_device() const;
};

std::io::Result<FileAttr> fstat(i32 fd);

}  // namespace quon::std::sys::fs::unix
