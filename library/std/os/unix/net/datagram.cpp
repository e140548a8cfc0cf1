/*
 * Implements the datagram socket as a thin layer over one owned `Socket`. Functions taking a path
 * turn it into a `SocketAddr` first, so a bad path fails before any system call, and then share
 * the code of their address variants. Calls that report an address or carry ancillary data go
 * through the `common` helpers; the rest go straight to the inner socket.
 */
#include "std/os/unix/net/datagram.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::std::os::unix::net::datagram {

namespace sock = sys::net::connection::socket::unix;
using sock::Direction;
using sock::Opt;

namespace {
// Wraps a new or cloned socket, moving it out of the result so that ownership passes to the
// `UnixDatagram`; an error is passed on as it is.
io::Result<UnixDatagram> made(io::Result<Socket>&& s) {
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  return Ok(UnixDatagram(static_cast<Socket&&>(s.value())));
}
}  // namespace

io::Result<UnixDatagram> UnixDatagram::bind(path::Path path) {
  auto a = SocketAddr::from_pathname(path);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return bind_addr(a.value());
}

// Creates the socket and then binds it. If binding fails, the socket is still owned by `s` and
// goes away with it on return.
io::Result<UnixDatagram> UnixDatagram::bind_addr(const SocketAddr& addr) {
  auto s = common::new_socket(false);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto b = s.value().bind(addr.to_raw());
  if (b.is_err()) return Err(static_cast<io::Error&&>(b.err()));
  return Ok(UnixDatagram(static_cast<Socket&&>(s.value())));
}

io::Result<UnixDatagram> UnixDatagram::unbound() { return made(common::new_socket(false)); }

// The two ends are already connected to each other, so `send` and `recv` work on them at once,
// without an address.
io::Result<UnixDatagramPair> UnixDatagram::pair() {
  auto p = Socket::new_pair(sock::Type::Datagram);
  if (p.is_err()) return Err(static_cast<io::Error&&>(p.err()));
  return Ok(UnixDatagramPair{UnixDatagram(static_cast<Socket&&>(p.value().a)),
                             UnixDatagram(static_cast<Socket&&>(p.value().b))});
}

// Sets the peer that `send` and the ancillary send without an address rely on.
io::Result<Unit> UnixDatagram::connect(path::Path path) const {
  auto a = SocketAddr::from_pathname(path);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return connect_addr(a.value());
}
io::Result<Unit> UnixDatagram::connect_addr(const SocketAddr& addr) const { return inner_.connect(addr.to_raw()); }
io::Result<usize> UnixDatagram::send(Slice<const u8> buf) const { return inner_.send(buf); }
// Converts the path anew on each call; a caller sending often to one place can build the address
// once and use `send_to_addr`.
io::Result<usize> UnixDatagram::send_to(Slice<const u8> buf, path::Path path) const {
  auto a = SocketAddr::from_pathname(path);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return send_to_addr(buf, a.value());
}
io::Result<usize> UnixDatagram::send_to_addr(Slice<const u8> buf, const SocketAddr& addr) const {
  return inner_.send_to(buf, addr.to_raw());
}
// The flag is `peek`: false takes the datagram off the queue, while `peek` below passes true and
// leaves it for the next receive.
io::Result<usize> UnixDatagram::recv(Slice<u8> buf) const { return inner_.recv(buf, false); }
// `truncated` in the result is false whatever the datagram's size;
// `recv_vectored_with_ancillary_from` is the one that reports a cut.
io::Result<Received> UnixDatagram::recv_from(Slice<u8> buf) const { return common::recv_from(inner_, buf, false); }
io::Result<usize> UnixDatagram::peek(Slice<u8> buf) const { return inner_.recv(buf, true); }
io::Result<Received> UnixDatagram::peek_from(Slice<u8> buf) const { return common::recv_from(inner_, buf, true); }

io::Result<SocketAddr> UnixDatagram::local_addr() const { return common::local_addr(inner_); }
io::Result<SocketAddr> UnixDatagram::peer_addr() const { return common::peer_addr(inner_); }
// The clone is a second owner with its own descriptor for the same underlying socket, so state
// such as the non-blocking mode is shared by both.
io::Result<UnixDatagram> UnixDatagram::try_clone() const { return made(inner_.try_clone()); }
io::Result<Unit> UnixDatagram::set_read_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Read); }
io::Result<Unit> UnixDatagram::set_write_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Write); }
io::Result<Option<Duration>> UnixDatagram::read_timeout() const { return inner_.timeout(Direction::Read); }
io::Result<Option<Duration>> UnixDatagram::write_timeout() const { return inner_.timeout(Direction::Write); }
io::Result<Unit> UnixDatagram::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
io::Result<Unit> UnixDatagram::set_passcred(bool on) const { return inner_.set_opt(Opt::PassCred, on ? 1 : 0); }
io::Result<bool> UnixDatagram::passcred() const { return inner_.opt_flag(Opt::PassCred); }
// The option takes an `i32`, so the mark keeps its bits but may change sign: 0x80000000 is passed
// as -2147483648.
io::Result<Unit> UnixDatagram::set_mark(u32 mark) const { return inner_.set_opt(Opt::Mark, i32(mark)); }
io::Result<Option<io::Error>> UnixDatagram::take_error() const { return inner_.take_error(); }
io::Result<Unit> UnixDatagram::shutdown(Shutdown how) const { return inner_.shutdown(how); }

// Drops the sender and the truncation flag, so a cut datagram looks like a complete one. The
// sender's address is still converted on the way, and a failure there fails this call although the
// datagram has been taken.
io::Result<usize> UnixDatagram::recv_vectored_with_ancillary(Slice<IoSliceMut> bufs, SocketAncillary& anc) const {
  auto r = common::recv_with_ancillary(inner_, bufs, anc);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return Ok(r.value().count);
}
io::Result<Received> UnixDatagram::recv_vectored_with_ancillary_from(Slice<IoSliceMut> bufs,
                                                                     SocketAncillary& anc) const {
  return common::recv_with_ancillary(inner_, bufs, anc);
}
// The null address means the connected peer; `anc` is sent as filled and keeps its messages, so
// clear it before building the next send.
io::Result<usize> UnixDatagram::send_vectored_with_ancillary(Slice<IoSlice> bufs, SocketAncillary& anc) const {
  return common::send_with_ancillary(inner_, bufs, nullptr, anc);
}
io::Result<usize> UnixDatagram::send_vectored_with_ancillary_to(Slice<IoSlice> bufs, SocketAncillary& anc,
                                                                path::Path path) const {
  auto a = SocketAddr::from_pathname(path);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  // The pointer is to the address held in `a`, which lives until the send has returned.
  return common::send_with_ancillary(inner_, bufs, &a.value(), anc);
}
io::Result<usize> UnixDatagram::send_vectored_with_ancillary_to_addr(Slice<IoSlice> bufs, SocketAncillary& anc,
                                                                     const SocketAddr& addr) const {
  return common::send_with_ancillary(inner_, bufs, &addr, anc);
}

// Queries the kernel while formatting. An address that cannot be obtained is left out rather than
// failing the output, so an unconnected socket shows no `peer`.
core::fmt::Result debug_unix_datagram(const void* p, core::fmt::Formatter* f) {
  const UnixDatagram* s = static_cast<const UnixDatagram*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("UnixDatagram"_s);
  // Held in a local because the field takes a pointer to the value.
  i32 fd = s->as_raw_fd();
  d.field("fd"_s, core::fmt::DebugRef{&fd, &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>});
  auto local = s->local_addr();
  if (local.is_ok()) d.field("local"_s, core::fmt::DebugRef{&local.value(), &core::panicking::debug_vtable_of<SocketAddr, addr::debug_socket_addr>});
  auto peer = s->peer_addr();
  if (peer.is_ok()) d.field("peer"_s, core::fmt::DebugRef{&peer.value(), &core::panicking::debug_vtable_of<SocketAddr, addr::debug_socket_addr>});
  return d.finish();
}

}  // namespace quon::std::os::unix::net::datagram
