// `fs::copy`: the kernel's copies first, the read-and-write loop for the rest.
#include "std/fs.h"
#include "std/io/error/const_error.h"
#include "std/io/write.h"
#include "std/sys/kernel_copy/linux.h"

namespace quon::std::fs {

using io::Error;
namespace const_error = io::error::const_error;

namespace {

// Reading and writing through a stack buffer, counting from `total`.
io::Result<u64> generic_copy(const File& from, const File& to, u64 total) {
  alignas(16) u8 buf[8192];
  for (;;) {
    auto n = from.read(Slice<u8>{buf, sizeof buf});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Ok(total);
    File& out = const_cast<File&>(to);
    auto w = io::write::write_all(out, Slice<const u8>{buf, n.value()});
    if (w.is_err()) return Err(static_cast<Error&&>(w.err()));
    total += n.value();
  }
}

// A kernel copy attempt: the total when it ended, an error, or none to go on with the loop.
Option<io::Result<u64>> settle(sys::kernel_copy::linux::CopyResult r, u64& total) {
  using sys::kernel_copy::linux::CopyResult;
  total += r.written;
  if (r.tag == CopyResult::Ended) return Option<io::Result<u64>>(io::Result<u64>(Ok(total)));
  if (r.tag == CopyResult::Error) return Option<io::Result<u64>>(io::Result<u64>(Err(static_cast<Error&&>(*r.error))));
  return None;
}

constexpr u64 NO_LIMIT = ~u64(0);

}  // namespace

io::Result<u64> copy(Path from, Path to) {
  namespace kc = sys::kernel_copy::linux;
  auto reader = File::open(from);
  if (reader.is_err()) return Err(static_cast<Error&&>(reader.err()));
  auto from_attr = reader.value().as_inner().file_attr();
  if (from_attr.is_err()) return Err(static_cast<Error&&>(from_attr.err()));
  const sysfs::FileAttr& src = from_attr.value();
  if (!src.is_file()) return Err(Error::from_static(&const_error::COPY_SOURCE_NOT_FILE));

  auto writer = OpenOptions::new_().write(true).create(true).truncate(true).mode(src.mode()).open(to);
  if (writer.is_err()) return Err(static_cast<Error&&>(writer.err()));
  auto to_attr = writer.value().as_inner().file_attr();
  if (to_attr.is_err()) return Err(static_cast<Error&&>(to_attr.err()));
  const sysfs::FileAttr& dst = to_attr.value();
  i32 in = reader.value().as_raw_fd(), out = writer.value().as_raw_fd();

  u64 total = 0;
  // A source that reports size 0 may still have content (files the kernel generates on
  // reading): only the loop copies it.
  bool sized = src.size() != 0;
  if (dst.is_file()) {
    auto p = writer.value().as_inner().set_permissions(src.perm());
    if (p.is_err()) return Err(static_cast<Error&&>(p.err()));
    if (sized) {
      if (auto r = settle(kc::copy_regular_files(in, out, NO_LIMIT), total); r.is_some())
        return static_cast<io::Result<u64>&&>(*r);
      if (auto r = settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, in, out, NO_LIMIT), total); r.is_some())
        return static_cast<io::Result<u64>&&>(*r);
    }
  } else if (sized && !dst.is_fifo() && !dst.is_socket()) {
    if (auto r = settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, in, out, NO_LIMIT), total); r.is_some())
      return static_cast<io::Result<u64>&&>(*r);
  }
  return generic_copy(reader.value(), writer.value(), total);
}

}  // namespace quon::std::fs
