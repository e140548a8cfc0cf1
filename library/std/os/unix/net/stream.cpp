/*
 * Builds connected streams and forwards their I/O, options and queries to the one socket each
 * holds. Connecting turns a path into an address, creates a socket and connects it, and only then
 * wraps it, so a failed attempt yields no stream object. Address, credential and ancillary-data
 * calls go through the helpers in `common`; plain reads, writes and options go straight to the
 * socket. A failed step hands its error up to the caller as it is, without a retry or a second
 * attempt here.
 */
#include "std/os/unix/net/stream.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/os/unix/net/common.h"

namespace quon::std::os::unix::net::stream {

namespace sock = sys::net::connection::socket::unix;
using sock::Direction;
using sock::Opt;

io::Result<UnixStream> UnixStream::connect(path::Path path) {
  auto a = SocketAddr::from_pathname(path);
  // A path that cannot be made into an address fails here, before a socket exists.
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return connect_addr(a.value());
}

io::Result<UnixStream> UnixStream::connect_addr(const SocketAddr& addr) {
  auto s = common::new_socket(true);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto c = s.value().connect(addr.to_raw());
  // The socket still belongs to `s` at this point, so returning the error destroys it along with
  // `s`; ownership moves to the stream only after the connect succeeds.
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(UnixStream(static_cast<Socket&&>(s.value())));
}

io::Result<UnixStreamPair> UnixStream::pair() {
  auto p = Socket::new_pair(sock::Type::Stream);
  if (p.is_err()) return Err(static_cast<io::Error&&>(p.err()));
  // Each end is moved into its own stream, so the two can be closed independently of each other.
  return Ok(UnixStreamPair{UnixStream(static_cast<Socket&&>(p.value().a)), UnixStream(static_cast<Socket&&>(p.value().b))});
}

io::Result<UnixStream> UnixStream::try_clone() const {
  auto c = inner_.try_clone();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(UnixStream(static_cast<Socket&&>(c.value())));
}
io::Result<SocketAddr> UnixStream::local_addr() const { return common::local_addr(inner_); }
io::Result<SocketAddr> UnixStream::peer_addr() const { return common::peer_addr(inner_); }
io::Result<ucred::UCred> UnixStream::peer_cred() const { return common::peer_cred(inner_); }
io::Result<Unit> UnixStream::set_read_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Read); }
io::Result<Unit> UnixStream::set_write_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Write); }
io::Result<Option<Duration>> UnixStream::read_timeout() const { return inner_.timeout(Direction::Read); }
io::Result<Option<Duration>> UnixStream::write_timeout() const { return inner_.timeout(Direction::Write); }
io::Result<Unit> UnixStream::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
io::Result<Unit> UnixStream::set_passcred(bool on) const { return inner_.set_opt(Opt::PassCred, on ? 1 : 0); }
io::Result<bool> UnixStream::passcred() const { return inner_.opt_flag(Opt::PassCred); }
// The option value is a signed int, so the mark is passed by bit pattern: 0xFFFFFFFF goes down as
// -1, the same 32 bits.
io::Result<Unit> UnixStream::set_mark(u32 mark) const { return inner_.set_opt(Opt::Mark, i32(mark)); }
io::Result<Option<io::Error>> UnixStream::take_error() const { return inner_.take_error(); }
io::Result<Unit> UnixStream::shutdown(Shutdown how) const { return inner_.shutdown(how); }
// The flag is what separates this from `read`: with true the bytes stay queued, and the next
// `read` returns them again.
io::Result<usize> UnixStream::peek(Slice<u8> buf) const { return inner_.recv(buf, true); }

io::Result<usize> UnixStream::read(Slice<u8> buf) const { return inner_.recv(buf, false); }
io::Result<Unit> UnixStream::read_buf(core::io::BorrowedCursor& cursor) const { return inner_.read_buf(cursor); }
io::Result<usize> UnixStream::read_vectored(Slice<IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
io::Result<usize> UnixStream::write(Slice<const u8> buf) const { return inner_.send(buf); }
io::Result<usize> UnixStream::write_vectored(Slice<IoSlice> bufs) const { return inner_.write_vectored(bufs); }

io::Result<usize> UnixStream::recv_vectored_with_ancillary(Slice<IoSliceMut> bufs, SocketAncillary& anc) const {
  auto r = common::recv_with_ancillary(inner_, bufs, anc);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  // Only the byte count is returned; whether control data was cut off must be read from `anc`.
  return Ok(r.value().count);
}
io::Result<usize> UnixStream::send_vectored_with_ancillary(Slice<IoSlice> bufs, SocketAncillary& anc) const {
  // The null stands for no destination address, since a connected stream already has its peer.
  return common::send_with_ancillary(inner_, bufs, nullptr, anc);
}

core::fmt::Result debug_unix_stream(const void* p, core::fmt::Formatter* f) {
  const UnixStream* s = static_cast<const UnixStream*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("UnixStream"_s);
  // `DebugRef` takes a pointer, so the descriptor needs a local that lives until the field has
  // been written.
  i32 fd = s->as_raw_fd();
  d.field("fd"_s, core::fmt::DebugRef{&fd, &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>});
  auto local = s->local_addr();
  // A failed lookup leaves the field out instead of failing the whole format, so a stream whose
  // peer has gone can still be printed.
  if (local.is_ok()) d.field("local"_s, core::fmt::DebugRef{&local.value(), &core::panicking::debug_vtable_of<SocketAddr, addr::debug_socket_addr>});
  auto peer = s->peer_addr();
  if (peer.is_ok()) d.field("peer"_s, core::fmt::DebugRef{&peer.value(), &core::panicking::debug_vtable_of<SocketAddr, addr::debug_socket_addr>});
  return d.finish();
}

}  // namespace quon::std::os::unix::net::stream
