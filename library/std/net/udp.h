// UDP sockets: `UdpSocket`, a bound datagram socket that sends to and receives from any
// address, or, once connected, only its peer. Owns one close-on-exec socket. Sends pass
// MSG_NOSIGNAL; the options and timeouts follow the TCP types' rules.
//
//   auto u = UdpSocket::bind(SocketAddr(SocketAddrV4{Ipv4Addr::LOCALHOST, 0}));
//   u.value().send_to(bytes, peer);
//   auto got = u.value().recv_from(buf);      // .value().count, .value().addr
#pragma once

#include "core/fmt/traits.h"

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/net/ip_addr.h"
#include "core/net/socket_addr.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/time.h"
#include "std/io/error.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::net::udp {

using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::SocketAddr;
using core::time::Duration;
using sys::net::connection::socket::unix::Socket;

struct Received {
  usize count;
  SocketAddr addr;
};

class QUON_EXPORT UdpSocket {
 public:
  explicit UdpSocket(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  // A datagram socket, bound (no SO_REUSEADDR).
  static io::Result<UdpSocket> bind(const SocketAddr& addr);
  static io::Result<UdpSocket> bind(Slice<const SocketAddr> addrs);
  static io::Result<UdpSocket> bind(Str text);

  io::Result<Unit> connect(const SocketAddr& addr) const;
  io::Result<Unit> connect(Slice<const SocketAddr> addrs) const;
  io::Result<Unit> connect(Str text) const;

  io::Result<Received> recv_from(Slice<u8> buf) const;
  io::Result<Received> peek_from(Slice<u8> buf) const;
  io::Result<usize> send_to(Slice<const u8> buf, const SocketAddr& addr) const;
  // To the first address the text resolves to.
  io::Result<usize> send_to(Slice<const u8> buf, Str text) const;
  io::Result<usize> send(Slice<const u8> buf) const;
  io::Result<usize> recv(Slice<u8> buf) const;
  io::Result<usize> peek(Slice<u8> buf) const;

  io::Result<SocketAddr> peer_addr() const;
  io::Result<SocketAddr> local_addr() const;
  io::Result<UdpSocket> try_clone() const;
  io::Result<Unit> set_read_timeout(Option<Duration> t) const;
  io::Result<Unit> set_write_timeout(Option<Duration> t) const;
  io::Result<Option<Duration>> read_timeout() const;
  io::Result<Option<Duration>> write_timeout() const;
  io::Result<Unit> set_broadcast(bool on) const;
  io::Result<bool> broadcast() const;
  io::Result<Unit> set_multicast_loop_v4(bool on) const;
  io::Result<bool> multicast_loop_v4() const;
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const;
  io::Result<u32> multicast_ttl_v4() const;
  io::Result<Unit> set_multicast_loop_v6(bool on) const;
  io::Result<bool> multicast_loop_v6() const;
  io::Result<Unit> set_ttl(u32 ttl) const;
  io::Result<u32> ttl() const;
  io::Result<Unit> join_multicast_v4(Ipv4Addr group, Ipv4Addr iface) const;
  io::Result<Unit> leave_multicast_v4(Ipv4Addr group, Ipv4Addr iface) const;
  io::Result<Unit> join_multicast_v6(Ipv6Addr group, u32 iface) const;
  io::Result<Unit> leave_multicast_v6(Ipv6Addr group, u32 iface) const;
  io::Result<Option<io::Error>> take_error() const;
  io::Result<Unit> set_nonblocking(bool on) const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

// Debug: UdpSocket { addr: .., fd: .. }, the address only when it can be obtained.
QUON_EXPORT core::fmt::Result debug_udp_socket(const void* s /* UdpSocket* */, core::fmt::Formatter* f);

}  // namespace quon::std::net::udp

namespace quon::std::net {
using udp::UdpSocket;
}  // namespace quon::std::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::net::udp::UdpSocket, &quon::std::net::udp::debug_udp_socket)
