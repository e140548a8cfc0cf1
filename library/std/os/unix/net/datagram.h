// `UnixDatagram`: a Unix-domain datagram socket, bound to a path or an abstract name,
// unbound, or one end of a pair; it sends to any address or, once connected, to its peer.
// Owns one close-on-exec socket. Sends pass MSG_NOSIGNAL; descriptors received with
// ancillary data are close-on-exec.
//
//   auto d = UnixDatagram::unbound();
//   d.value().send_to(bytes, Path::new_("/run/app.sock"_s));
//   auto got = d.value().recv_from(buf);     // .value().count, .value().addr
#pragma once

#include "core/fmt/traits.h"

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/time.h"
#include "std/io/error.h"
#include "std/os/unix/net/addr.h"
#include "std/os/unix/net/ancillary.h"
#include "std/os/unix/net/common.h"
#include "std/path.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::datagram {

using addr::SocketAddr;
using ancillary::SocketAncillary;
using common::Received;
using core::time::Duration;
using sys::net::connection::socket::unix::IoSlice;
using sys::net::connection::socket::unix::IoSliceMut;
using sys::net::connection::socket::unix::Shutdown;
using sys::net::connection::socket::unix::Socket;

struct UnixDatagramPair;

class QUON_EXPORT UnixDatagram {
 public:
  explicit UnixDatagram(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  static io::Result<UnixDatagram> bind(path::Path path);
  static io::Result<UnixDatagram> bind_addr(const SocketAddr& addr);
  static io::Result<UnixDatagram> unbound();
  static io::Result<UnixDatagramPair> pair();

  io::Result<Unit> connect(path::Path path) const;
  io::Result<Unit> connect_addr(const SocketAddr& addr) const;
  io::Result<usize> send(Slice<const u8> buf) const;
  io::Result<usize> send_to(Slice<const u8> buf, path::Path path) const;
  io::Result<usize> send_to_addr(Slice<const u8> buf, const SocketAddr& addr) const;
  io::Result<usize> recv(Slice<u8> buf) const;
  io::Result<Received> recv_from(Slice<u8> buf) const;
  io::Result<usize> peek(Slice<u8> buf) const;
  io::Result<Received> peek_from(Slice<u8> buf) const;

  io::Result<SocketAddr> local_addr() const;
  io::Result<SocketAddr> peer_addr() const;
  io::Result<UnixDatagram> try_clone() const;
  io::Result<Unit> set_read_timeout(Option<Duration> t) const;
  io::Result<Unit> set_write_timeout(Option<Duration> t) const;
  io::Result<Option<Duration>> read_timeout() const;
  io::Result<Option<Duration>> write_timeout() const;
  io::Result<Unit> set_nonblocking(bool on) const;
  io::Result<Unit> set_passcred(bool on) const;
  io::Result<bool> passcred() const;
  io::Result<Unit> set_mark(u32 mark) const;
  io::Result<Option<io::Error>> take_error() const;
  io::Result<Unit> shutdown(Shutdown how) const;

  // The byte count; `anc` receives the control messages.
  io::Result<usize> recv_vectored_with_ancillary(Slice<IoSliceMut> bufs, SocketAncillary& anc) const;
  // The byte count, whether the datagram was cut to the buffers, and the sender.
  io::Result<Received> recv_vectored_with_ancillary_from(Slice<IoSliceMut> bufs, SocketAncillary& anc) const;
  io::Result<usize> send_vectored_with_ancillary(Slice<IoSlice> bufs, SocketAncillary& anc) const;
  io::Result<usize> send_vectored_with_ancillary_to(Slice<IoSlice> bufs, SocketAncillary& anc,
                                                    path::Path path) const;
  io::Result<usize> send_vectored_with_ancillary_to_addr(Slice<IoSlice> bufs, SocketAncillary& anc,
                                                         const SocketAddr& addr) const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

struct UnixDatagramPair {
  UnixDatagram a;
  UnixDatagram b;
};

// Debug: UnixDatagram { fd: .., local: .., peer: .. }, the addresses when obtainable.
QUON_EXPORT core::fmt::Result debug_unix_datagram(const void* d /* UnixDatagram* */, core::fmt::Formatter* f);

}  // namespace quon::std::os::unix::net::datagram

namespace quon::std::os::unix::net {
using datagram::UnixDatagram;
}  // namespace quon::std::os::unix::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::os::unix::net::datagram::UnixDatagram, &quon::std::os::unix::net::datagram::debug_unix_datagram)
