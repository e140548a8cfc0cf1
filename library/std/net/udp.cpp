/*
 * Creates datagram sockets and moves datagrams through them over the platform socket layer.
 * Binding makes a new socket for each address tried, while connecting to a list tries every
 * candidate on the one socket already held, until one succeeds. A receive that reports its sender
 * goes through received; a send either names its destination or relies on an earlier connect.
 * Option calls are passed straight to the socket.
 */
#include "std/net/udp.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/net/socket_addr.h"
#include "std/sys/net/connection/socket.h"

namespace quon::std::net::udp {

namespace sock = sys::net::connection::socket;
using sock::unix::Direction;
using sock::unix::Family;
using sock::unix::Opt;
using sock::unix::RawAddr;
using sock::unix::Type;

namespace {

io::Result<UdpSocket> bind_one(const SocketAddr& addr) {
  auto s = Socket::new_(addr.is_ipv4() ? Family::Inet : Family::Inet6, Type::Datagram);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  // There is no listen step for datagrams: once bound, the socket can receive.
  auto r = s.value().bind(sock::to_raw(addr));
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return Ok(UdpSocket(static_cast<Socket&&>(s.value())));
}

// Serves recv_from and peek_from, which differ only in whether the datagram stays queued. One call
// covers one datagram, and what does not fit is cut off: 1500 bytes received into a 512-byte
// buffer give 512, and without peek the other 988 are lost.
io::Result<Received> received(const Socket& s, Slice<u8> buf, bool peek) {
  RawAddr raw{};
  auto n = s.recv_from(buf, peek, &raw, sock::unix::ADDR_STORAGE);
  if (n.is_err()) return Err(static_cast<io::Error&&>(n.err()));
  auto a = sock::from_raw(raw, sock::unix::ADDR_STORAGE);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return Ok(Received{n.value(), a.value()});
}

}  // namespace

io::Result<UdpSocket> UdpSocket::bind(const SocketAddr& addr) { return bind_one(addr); }
io::Result<UdpSocket> UdpSocket::bind(Slice<const SocketAddr> addrs) {
  return socket_addr::each_addr<UdpSocket>(addrs, bind_one);
}
io::Result<UdpSocket> UdpSocket::bind(Str text) {
  auto addrs = socket_addr::to_socket_addrs(text);
  if (addrs.is_err()) return Err(static_cast<io::Error&&>(addrs.err()));
  return socket_addr::each_addr<UdpSocket>(addrs.value().as_slice(), bind_one);
}

// Sends nothing to the peer. It only fixes the default destination and filters incoming datagrams
// by sender, so success does not show that anyone is listening.
io::Result<Unit> UdpSocket::connect(const SocketAddr& addr) const { return inner_.connect(sock::to_raw(addr)); }
io::Result<Unit> UdpSocket::connect(Slice<const SocketAddr> addrs) const {
  return socket_addr::each_addr<Unit>(addrs, [&](const SocketAddr& a) { return connect(a); });
}
io::Result<Unit> UdpSocket::connect(Str text) const {
  auto addrs = socket_addr::to_socket_addrs(text);
  if (addrs.is_err()) return Err(static_cast<io::Error&&>(addrs.err()));
  return connect(addrs.value().as_slice());
}

io::Result<Received> UdpSocket::recv_from(Slice<u8> buf) const { return received(inner_, buf, false); }
io::Result<Received> UdpSocket::peek_from(Slice<u8> buf) const { return received(inner_, buf, true); }
// One call sends one datagram. A buffer over 65507 bytes (65535 less 20 for the IP header and 8
// for UDP) cannot fit one over IPv4 and fails.
io::Result<usize> UdpSocket::send_to(Slice<const u8> buf, const SocketAddr& addr) const {
  return inner_.send_to(buf, sock::to_raw(addr));
}
// Resolves the text on every call and does not move on to a second address if the send fails.
// Frequent senders can resolve once and use the overload above.
io::Result<usize> UdpSocket::send_to(Slice<const u8> buf, Str text) const {
  auto addrs = socket_addr::to_socket_addrs(text);
  if (addrs.is_err()) return Err(static_cast<io::Error&&>(addrs.err()));
  // This path does not go through each_addr, so an empty list has to be caught here before ptr[0]
  // is read.
  if (addrs.value().len() == 0) return Err(socket_addr::detail::no_addresses());
  return send_to(buf, addrs.value().as_slice().ptr[0]);
}
// Needs an earlier connect, as no destination is given.
io::Result<usize> UdpSocket::send(Slice<const u8> buf) const { return inner_.send(buf); }
// Also works unconnected, but does not tell who sent the data. A count of 0 can be a valid empty
// datagram, not an end of stream.
io::Result<usize> UdpSocket::recv(Slice<u8> buf) const { return inner_.recv(buf, false); }
io::Result<usize> UdpSocket::peek(Slice<u8> buf) const { return inner_.recv(buf, true); }

io::Result<SocketAddr> UdpSocket::peer_addr() const {
  RawAddr raw{};
  auto r = inner_.peer_addr(&raw, sock::unix::ADDR_STORAGE);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return sock::from_raw(raw, sock::unix::ADDR_STORAGE);
}
// After binding to port 0, this is how to learn the port the kernel chose.
io::Result<SocketAddr> UdpSocket::local_addr() const {
  RawAddr raw{};
  auto r = inner_.socket_addr(&raw, sock::unix::ADDR_STORAGE);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return sock::from_raw(raw, sock::unix::ADDR_STORAGE);
}
io::Result<UdpSocket> UdpSocket::try_clone() const {
  auto c = inner_.try_clone();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(UdpSocket(static_cast<Socket&&>(c.value())));
}

io::Result<Unit> UdpSocket::set_read_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Read); }
io::Result<Unit> UdpSocket::set_write_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Write); }
io::Result<Option<Duration>> UdpSocket::read_timeout() const { return inner_.timeout(Direction::Read); }
io::Result<Option<Duration>> UdpSocket::write_timeout() const { return inner_.timeout(Direction::Write); }
// Until this is on, the kernel refuses sends to a broadcast address.
io::Result<Unit> UdpSocket::set_broadcast(bool on) const { return inner_.set_opt(Opt::Broadcast, on ? 1 : 0); }
io::Result<bool> UdpSocket::broadcast() const { return inner_.opt_flag(Opt::Broadcast); }
io::Result<Unit> UdpSocket::set_multicast_loop_v4(bool on) const { return inner_.set_opt(Opt::MulticastLoopV4, on ? 1 : 0); }
io::Result<bool> UdpSocket::multicast_loop_v4() const { return inner_.opt_flag(Opt::MulticastLoopV4); }
// Separate from set_ttl, which does not affect multicast sends. The system default is 1, which
// keeps them on the local network.
io::Result<Unit> UdpSocket::set_multicast_ttl_v4(u32 ttl) const { return inner_.set_opt(Opt::MulticastTtlV4, i32(ttl)); }
io::Result<u32> UdpSocket::multicast_ttl_v4() const { return inner_.opt_u32(Opt::MulticastTtlV4); }
io::Result<Unit> UdpSocket::set_multicast_loop_v6(bool on) const { return inner_.set_opt(Opt::MulticastLoopV6, on ? 1 : 0); }
io::Result<bool> UdpSocket::multicast_loop_v6() const { return inner_.opt_flag(Opt::MulticastLoopV6); }
io::Result<Unit> UdpSocket::set_ttl(u32 ttl) const { return inner_.set_opt(Opt::Ttl, i32(ttl)); }
io::Result<u32> UdpSocket::ttl() const { return inner_.opt_u32(Opt::Ttl); }
// Here i is the address of a local interface, whereas the IPv6 calls take an interface index.
// Leaving must name the same group and interface as joining.
io::Result<Unit> UdpSocket::join_multicast_v4(Ipv4Addr g, Ipv4Addr i) const { return inner_.multicast_v4(true, g, i); }
io::Result<Unit> UdpSocket::leave_multicast_v4(Ipv4Addr g, Ipv4Addr i) const { return inner_.multicast_v4(false, g, i); }
io::Result<Unit> UdpSocket::join_multicast_v6(Ipv6Addr g, u32 i) const { return inner_.multicast_v6(true, g, i); }
io::Result<Unit> UdpSocket::leave_multicast_v6(Ipv6Addr g, u32 i) const { return inner_.multicast_v6(false, g, i); }
io::Result<Option<io::Error>> UdpSocket::take_error() const { return inner_.take_error(); }
io::Result<Unit> UdpSocket::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

core::fmt::Result debug_udp_socket(const void* p, core::fmt::Formatter* f) {
  const UdpSocket* s = static_cast<const UdpSocket*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("UdpSocket"_s);
  // Kept in a local because the field holds a pointer to it. A connected peer is not printed.
  auto local = s->local_addr();
  if (local.is_ok()) {
    d.field("addr"_s, core::fmt::DebugRef{&local.value(), &core::panicking::debug_vtable_of<
                                                              SocketAddr, core::net::socket_addr::debug_socket_addr>});
  }
  i32 fd = s->as_raw_fd();
  d.field("fd"_s, core::fmt::DebugRef{&fd, &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>});
  return d.finish();
}

}  // namespace quon::std::net::udp
