#include "std/sys/pal/unix/pipe.h"

#include <errno.h>
#include <poll.h>

#include <utility>

#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::pal::unix::pipe {

namespace {

using ::quon::alloc::vec::Vec;
using fd::unix::FileDesc;

constexpr usize MIN_READ = 32 * 1024;
// One read asks for at most this much, the size of a default pipe buffer.
constexpr usize READ_CHUNK = 64 * 1024;

// The next piece of spare capacity to read into, with its pages already touched: a page
// fault inside the kernel's copy would happen while it holds the pipe's lock, and the
// writer on the other side would spin on that lock for the whole fault.
Slice<u8> spare_for_read(Vec<u8>* v) {
  if (v->capacity() - v->len() < MIN_READ) v->reserve(MIN_READ);
  usize n = v->capacity() - v->len();
  if (n > READ_CHUNK) n = READ_CHUNK;
  volatile u8* p = v->as_mut_ptr() + v->len();
  for (usize i = 0; i < n; i += 4096) p[i] = 0;
  return Slice<u8>{v->as_mut_ptr() + v->len(), n};
}

enum class Drain : u8 { WouldBlock, Eof };

// Reads what is there; stops at EAGAIN (more may come) or end of file.
std::io::Result<Drain> drain(const FileDesc& fd, Vec<u8>* v) {
  for (;;) {
    Slice<u8> spare = spare_for_read(v);
    std::io::Result<usize> r = fd.read(spare);
    if (r.is_err()) {
      if (r.err().raw_os_error().unwrap_or(0) == EAGAIN) return Ok(Drain::WouldBlock);
      if (r.err().is_interrupted()) continue;
      return Err(::std::move(r.err()));
    }
    if (r.value() == 0) return Ok(Drain::Eof);
    v->set_len(v->len() + r.value());
  }
}

// `done` reached end of file: the other one is read to its end, blocking.
std::io::Result<Unit> finish(const FileDesc& other, Vec<u8>* v) {
  auto b = other.set_nonblocking(false);
  if (b.is_err()) return b;
  return read_to_end(other, v);
}

}  // namespace

std::io::Result<Unit> read_to_end(const FileDesc& fd, Vec<u8>* v) {
  for (;;) {
    Slice<u8> spare = spare_for_read(v);
    std::io::Result<usize> r = fd.read(spare);
    if (r.is_err()) {
      if (r.err().is_interrupted()) continue;
      return Err(::std::move(r.err()));
    }
    if (r.value() == 0) return Ok();
    v->set_len(v->len() + r.value());
  }
}

std::io::Result<Unit> read2(FileDesc p1, Vec<u8>* v1, FileDesc p2, Vec<u8>* v2) {
  auto a = p1.set_nonblocking(true);
  if (a.is_err()) return a;
  auto b = p2.set_nonblocking(true);
  if (b.is_err()) return b;
  pollfd fds[2] = {{p1.as_raw_fd(), POLLIN, 0}, {p2.as_raw_fd(), POLLIN, 0}};
  for (;;) {
    auto r = cvt_r([&] { return ::poll(fds, 2, -1); });
    if (r.is_err()) return Err(::std::move(r.err()));
    if (fds[0].revents != 0) {
      auto d = drain(p1, v1);
      if (d.is_err()) return Err(::std::move(d.err()));
      if (d.value() == Drain::Eof) return finish(p2, v2);
    }
    if (fds[1].revents != 0) {
      auto d = drain(p2, v2);
      if (d.is_err()) return Err(::std::move(d.err()));
      if (d.value() == Drain::Eof) return finish(p1, v1);
    }
  }
}

}  // namespace quon::std::sys::pal::unix::pipe
