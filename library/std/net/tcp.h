// TCP sockets: `TcpStream` (a connected stream, a reader and a writer) and `TcpListener`
// (a bound, listening socket that accepts streams). Each owns one close-on-exec socket and
// closes it when destroyed. Writes never raise SIGPIPE: a broken connection is the EPIPE
// error. Operations that take several addresses try them in order and return the first
// success, or the last failure.
//
// Timeouts: nothing means none; a zero duration is refused with "cannot set a 0 duration
// timeout"; the kernel keeps microseconds and at most 2147483647 seconds.
//
//   auto l = TcpListener::bind(SocketAddr(SocketAddrV4{Ipv4Addr::LOCALHOST, 0}));
//   auto s = TcpStream::connect(l.value().local_addr().value());
//   auto peer = l.value().accept();           // .value().stream, .value().addr
#pragma once

#include "core/fmt/traits.h"

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/net/socket_addr.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/time.h"
#include "std/io/error.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::net::tcp {

using core::net::SocketAddr;
using core::time::Duration;
using sys::net::connection::socket::unix::IoSlice;
using sys::net::connection::socket::unix::IoSliceMut;
using sys::net::connection::socket::unix::Shutdown;
using sys::net::connection::socket::unix::Socket;

class QUON_EXPORT TcpStream {
 public:
  explicit TcpStream(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  static io::Result<TcpStream> connect(const SocketAddr& addr);
  static io::Result<TcpStream> connect(Slice<const SocketAddr> addrs);
  static io::Result<TcpStream> connect(Str text);
  static io::Result<TcpStream> connect(Str host, u16 port);
  // Fails with "connection timed out" when the connection is not made within `timeout`.
  static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout);

  io::Result<SocketAddr> peer_addr() const;
  io::Result<SocketAddr> local_addr() const;
  io::Result<Unit> shutdown(Shutdown how) const;
  io::Result<TcpStream> try_clone() const;

  io::Result<Unit> set_read_timeout(Option<Duration> t) const;
  io::Result<Unit> set_write_timeout(Option<Duration> t) const;
  io::Result<Option<Duration>> read_timeout() const;
  io::Result<Option<Duration>> write_timeout() const;
  io::Result<usize> peek(Slice<u8> buf) const;
  io::Result<Unit> set_linger(Option<Duration> l) const;
  io::Result<Option<Duration>> linger() const;
  io::Result<Unit> set_nodelay(bool on) const;
  io::Result<bool> nodelay() const;
  io::Result<Unit> set_quickack(bool on) const;
  io::Result<bool> quickack() const;
  io::Result<Unit> set_ttl(u32 ttl) const;
  io::Result<u32> ttl() const;
  io::Result<Option<io::Error>> take_error() const;
  io::Result<Unit> set_nonblocking(bool on) const;

  io::Result<usize> read(Slice<u8> buf) const;
  io::Result<Unit> read_buf(core::io::BorrowedCursor& cursor) const;
  io::Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  static constexpr bool is_read_vectored() { return true; }
  io::Result<usize> write(Slice<const u8> buf) const;
  io::Result<usize> write_vectored(Slice<IoSlice> bufs) const;
  static constexpr bool is_write_vectored() { return true; }
  io::Result<Unit> flush() const { return Ok(); }

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

class TcpListener;

struct Accepted {
  TcpStream stream;
  SocketAddr addr;
};

// Accepted streams, one `accept` per item; never ends by itself.
class QUON_EXPORT Incoming {
 public:
  explicit Incoming(const TcpListener* l) : listener_(l) {}
  io::Result<TcpStream> next();

 private:
  const TcpListener* listener_;
};

class IntoIncoming;

class QUON_EXPORT TcpListener {
 public:
  explicit TcpListener(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  // A stream socket with SO_REUSEADDR, bound, listening with backlog 128.
  static io::Result<TcpListener> bind(const SocketAddr& addr);
  static io::Result<TcpListener> bind(Slice<const SocketAddr> addrs);
  static io::Result<TcpListener> bind(Str text);
  static io::Result<TcpListener> bind(Str host, u16 port);

  io::Result<SocketAddr> local_addr() const;
  io::Result<TcpListener> try_clone() const;
  io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(this); }
  // The same iteration, owning the listener.
  IntoIncoming into_incoming() &&;
  io::Result<Unit> set_ttl(u32 ttl) const;
  io::Result<u32> ttl() const;
  io::Result<Unit> set_only_v6(bool on) const;
  io::Result<bool> only_v6() const;
  io::Result<Unit> set_deferaccept(Duration d) const;
  io::Result<Duration> deferaccept() const;
  io::Result<Option<io::Error>> take_error() const;
  io::Result<Unit> set_nonblocking(bool on) const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

// Accepted streams from a listener this iterator owns; never ends by itself.
class QUON_EXPORT IntoIncoming {
 public:
  explicit IntoIncoming(TcpListener l) : listener_(static_cast<TcpListener&&>(l)) {}
  io::Result<TcpStream> next() { return Incoming(&listener_).next(); }

 private:
  TcpListener listener_;
};

inline IntoIncoming TcpListener::into_incoming() && { return IntoIncoming(static_cast<TcpListener&&>(*this)); }

// Debug: TcpStream { addr: .., peer: .., fd: .. } and TcpListener { addr: .., fd: .. },
// each address only when it can be obtained.
QUON_EXPORT core::fmt::Result debug_tcp_stream(const void* s /* TcpStream* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_tcp_listener(const void* l /* TcpListener* */, core::fmt::Formatter* f);

}  // namespace quon::std::net::tcp

namespace quon::std::net {
using tcp::TcpListener;
using tcp::TcpStream;
}  // namespace quon::std::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::net::tcp::TcpStream, &quon::std::net::tcp::debug_tcp_stream)
QUON_FORMAT_TRAIT(Debug, quon::std::net::tcp::TcpListener, &quon::std::net::tcp::debug_tcp_listener)
