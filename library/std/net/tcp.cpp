/*
 * Carries out the TCP stream and listener calls on top of the platform socket layer. A connection
 * or listener starts as a bare socket and is wrapped in its owning type only once every system
 * step has succeeded, so an early return destroys the socket and closes its descriptor. The
 * overloads taking a list, text or a host hand connect_one or bind_one to each_addr, which calls
 * it for one address after another. Addresses cross to and from the kernel as RawAddr through
 * to_raw and from_raw. Options, timeouts and data calls keep no state here and go straight to the
 * socket.
 */
#include "std/net/tcp.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/net/socket_addr.h"
#include "std/sys/net/connection/socket.h"

namespace quon::std::net::tcp {

namespace sock = sys::net::connection::socket;
using sock::unix::Direction;
using sock::unix::Family;
using sock::unix::Opt;
using sock::unix::RawAddr;
using sock::unix::Type;

namespace {

// A socket's family is fixed when it is created and must match the address, so a list that mixes
// IPv4 and IPv6 needs a new socket for each attempt.
io::Result<Socket> socket_for(const SocketAddr& addr) {
  return Socket::new_(addr.is_ipv4() ? Family::Inet : Family::Inet6, Type::Stream);
}

// One complete attempt for each_addr: a failure destroys this attempt's socket before the next
// address is tried.
io::Result<TcpStream> connect_one(const SocketAddr& addr) {
  auto s = socket_for(addr);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto c = s.value().connect_stream(sock::to_raw(addr));
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(TcpStream(static_cast<Socket&&>(s.value())));
}

io::Result<TcpListener> bind_one(const SocketAddr& addr) {
  auto s = socket_for(addr);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  // This has to come before bind, which is where the kernel consults the option. Without it,
  // restarting a server can fail with "address in use" while old connections on the port are still
  // winding down.
  auto r = s.value().set_opt(Opt::ReuseAddr, 1);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  auto b = s.value().bind(sock::to_raw(addr));
  if (b.is_err()) return Err(static_cast<io::Error&&>(b.err()));
  // At most about 128 connections wait here for accept; the kernel may apply a lower limit of its
  // own.
  auto l = s.value().listen(128);
  if (l.is_err()) return Err(static_cast<io::Error&&>(l.err()));
  return Ok(TcpListener(static_cast<Socket&&>(s.value())));
}

// Passes a resolver error on without calling f. The list belongs to the caller's temporary, which
// lives until the end of the full return expression, so the slice stays valid while each_addr
// runs.
template <class T, class F>
io::Result<T> with_addrs(io::Result<Vec<SocketAddr>>&& addrs, F&& f) {
  if (addrs.is_err()) return Err(static_cast<io::Error&&>(addrs.err()));
  return socket_addr::each_addr<T>(addrs.value().as_slice(), f);
}

io::Result<SocketAddr> local_of(const Socket& s) {
  // from_raw is given the full storage size, not the length the kernel wrote, so the storage
  // starts from a defined value.
  RawAddr raw{};
  auto r = s.socket_addr(&raw, sock::unix::ADDR_STORAGE);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return sock::from_raw(raw, sock::unix::ADDR_STORAGE);
}

}  // namespace

io::Result<TcpStream> TcpStream::connect(const SocketAddr& addr) { return connect_one(addr); }
io::Result<TcpStream> TcpStream::connect(Slice<const SocketAddr> addrs) {
  return socket_addr::each_addr<TcpStream>(addrs, connect_one);
}
io::Result<TcpStream> TcpStream::connect(Str text) {
  return with_addrs<TcpStream>(socket_addr::to_socket_addrs(text), connect_one);
}
io::Result<TcpStream> TcpStream::connect(Str host, u16 port) {
  return with_addrs<TcpStream>(socket_addr::to_socket_addrs(host, port), connect_one);
}

// Takes a single address, so the timeout bounds one attempt; a caller with several addresses has
// to divide the time itself.
io::Result<TcpStream> TcpStream::connect_timeout(const SocketAddr& addr, Duration timeout) {
  auto s = socket_for(addr);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto c = s.value().connect_timeout(sock::to_raw(addr), timeout);
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(TcpStream(static_cast<Socket&&>(s.value())));
}

// Fails when the socket has no peer; debug_tcp_stream then leaves the field out.
io::Result<SocketAddr> TcpStream::peer_addr() const {
  RawAddr raw{};
  auto r = inner_.peer_addr(&raw, sock::unix::ADDR_STORAGE);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return sock::from_raw(raw, sock::unix::ADDR_STORAGE);
}
io::Result<SocketAddr> TcpStream::local_addr() const { return local_of(inner_); }
io::Result<Unit> TcpStream::shutdown(Shutdown how) const { return inner_.shutdown(how); }
io::Result<TcpStream> TcpStream::try_clone() const {
  auto c = inner_.try_clone();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(TcpStream(static_cast<Socket&&>(c.value())));
}

io::Result<Unit> TcpStream::set_read_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Read); }
io::Result<Unit> TcpStream::set_write_timeout(Option<Duration> t) const { return inner_.set_timeout(t, Direction::Write); }
io::Result<Option<Duration>> TcpStream::read_timeout() const { return inner_.timeout(Direction::Read); }
io::Result<Option<Duration>> TcpStream::write_timeout() const { return inner_.timeout(Direction::Write); }
// The true flag leaves the bytes queued, so the next read returns them again.
io::Result<usize> TcpStream::peek(Slice<u8> buf) const { return inner_.recv(buf, true); }
io::Result<Unit> TcpStream::set_linger(Option<Duration> l) const { return inner_.set_linger(l); }
io::Result<Option<Duration>> TcpStream::linger() const { return inner_.linger(); }
io::Result<Unit> TcpStream::set_nodelay(bool on) const { return inner_.set_opt(Opt::NoDelay, on ? 1 : 0); }
io::Result<bool> TcpStream::nodelay() const { return inner_.opt_flag(Opt::NoDelay); }
// The kernel may leave this mode by itself later, so a caller that depends on it has to set it
// again.
io::Result<Unit> TcpStream::set_quickack(bool on) const { return inner_.set_opt(Opt::QuickAck, on ? 1 : 0); }
io::Result<bool> TcpStream::quickack() const { return inner_.opt_flag(Opt::QuickAck); }
// The range is left to the kernel: a value it refuses, such as 256, comes back as the error.
io::Result<Unit> TcpStream::set_ttl(u32 ttl) const { return inner_.set_opt(Opt::Ttl, i32(ttl)); }
io::Result<u32> TcpStream::ttl() const { return inner_.opt_u32(Opt::Ttl); }
io::Result<Option<io::Error>> TcpStream::take_error() const { return inner_.take_error(); }
io::Result<Unit> TcpStream::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

// A count of 0 for a non-empty buffer means the peer has finished sending; it is not an error.
io::Result<usize> TcpStream::read(Slice<u8> buf) const { return inner_.recv(buf, false); }
io::Result<Unit> TcpStream::read_buf(core::io::BorrowedCursor& cursor) const { return inner_.read_buf(cursor); }
io::Result<usize> TcpStream::read_vectored(Slice<IoSliceMut> bufs) const { return inner_.read_vectored(bufs); }
// May take fewer bytes than buf holds, so a caller with more to send goes on from the returned
// count.
io::Result<usize> TcpStream::write(Slice<const u8> buf) const { return inner_.send(buf); }
io::Result<usize> TcpStream::write_vectored(Slice<IoSlice> bufs) const { return inner_.write_vectored(bufs); }

// Drops the peer address that accept reports. An error does not end the iteration, since the only
// state is the listener pointer; that listener must outlive this object.
io::Result<TcpStream> Incoming::next() {
  auto a = listener_->accept();
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return Ok(static_cast<TcpStream&&>(a.value().stream));
}

io::Result<TcpListener> TcpListener::bind(const SocketAddr& addr) { return bind_one(addr); }
io::Result<TcpListener> TcpListener::bind(Slice<const SocketAddr> addrs) {
  return socket_addr::each_addr<TcpListener>(addrs, bind_one);
}
io::Result<TcpListener> TcpListener::bind(Str text) {
  return with_addrs<TcpListener>(socket_addr::to_socket_addrs(text), bind_one);
}
io::Result<TcpListener> TcpListener::bind(Str host, u16 port) {
  return with_addrs<TcpListener>(socket_addr::to_socket_addrs(host, port), bind_one);
}

io::Result<SocketAddr> TcpListener::local_addr() const { return local_of(inner_); }
io::Result<TcpListener> TcpListener::try_clone() const {
  auto c = inner_.try_clone();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(TcpListener(static_cast<Socket&&>(c.value())));
}

io::Result<Accepted> TcpListener::accept() const {
  RawAddr raw{};
  auto s = inner_.accept(&raw, sock::unix::ADDR_STORAGE);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  // An address of another family drops (closes) the accepted socket with the error.
  auto addr = sock::from_raw(raw, sock::unix::ADDR_STORAGE);
  if (addr.is_err()) return Err(static_cast<io::Error&&>(addr.err()));
  return Ok(Accepted{TcpStream(static_cast<Socket&&>(s.value())), addr.value()});
}

io::Result<Unit> TcpListener::set_ttl(u32 ttl) const { return inner_.set_opt(Opt::Ttl, i32(ttl)); }
io::Result<u32> TcpListener::ttl() const { return inner_.opt_u32(Opt::Ttl); }
io::Result<Unit> TcpListener::set_only_v6(bool on) const { return inner_.set_opt(Opt::OnlyV6, on ? 1 : 0); }
io::Result<bool> TcpListener::only_v6() const { return inner_.opt_flag(Opt::OnlyV6); }
io::Result<Unit> TcpListener::set_deferaccept(Duration d) const {
  // Fractions are dropped, so 1.9 s is sent as 1. The cap keeps large values positive: 3000000000
  // cast directly to i32 would become -1294967296.
  return inner_.set_opt(Opt::DeferAccept, d.as_secs() > 0x7fffffff ? 0x7fffffff : i32(d.as_secs()));
}
io::Result<Duration> TcpListener::deferaccept() const {
  auto r = inner_.opt(Opt::DeferAccept);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  // Going through u32 avoids sign extension: -1 would read as 4294967295 seconds, not as a number
  // near 2^64.
  return Ok(Duration::from_secs(u64(u32(r.value()))));
}
io::Result<Option<io::Error>> TcpListener::take_error() const { return inner_.take_error(); }
io::Result<Unit> TcpListener::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }

namespace {
// Pairs an untyped pointer with the function that prints it. Nothing is copied, so the address
// must stay alive while it is formatted.
core::fmt::DebugRef addr_ref(const SocketAddr* a) {
  return core::fmt::DebugRef{const_cast<SocketAddr*>(a),
                             &core::panicking::debug_vtable_of<SocketAddr, core::net::socket_addr::debug_socket_addr>};
}
core::fmt::DebugRef fd_ref(const i32* fd) {
  return core::fmt::DebugRef{const_cast<i32*>(fd), &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>};
}
}  // namespace

core::fmt::Result debug_tcp_stream(const void* p, core::fmt::Formatter* f) {
  const TcpStream* s = static_cast<const TcpStream*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("TcpStream"_s);
  // The results and fd are named locals because the fields point into them; they live until after
  // finish.
  auto local = s->local_addr();
  if (local.is_ok()) d.field("addr"_s, addr_ref(&local.value()));
  auto peer = s->peer_addr();
  if (peer.is_ok()) d.field("peer"_s, addr_ref(&peer.value()));
  i32 fd = s->as_raw_fd();
  d.field("fd"_s, fd_ref(&fd));
  return d.finish();
}

core::fmt::Result debug_tcp_listener(const void* p, core::fmt::Formatter* f) {
  const TcpListener* l = static_cast<const TcpListener*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("TcpListener"_s);
  auto local = l->local_addr();
  if (local.is_ok()) d.field("addr"_s, addr_ref(&local.value()));
  i32 fd = l->as_raw_fd();
  d.field("fd"_s, fd_ref(&fd));
  return d.finish();
}

}  // namespace quon::std::net::tcp
