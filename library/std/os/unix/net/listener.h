// `UnixListener`: a Unix-domain stream socket bound to a path or an abstract name and
// listening with the kernel's largest backlog; `accept` gives the connected stream and the
// peer's address. Owns one close-on-exec socket; accepted ones are close-on-exec too.
// Binding a path creates the socket file, which the caller removes when done.
//
//   auto l = UnixListener::bind(Path::new_("/run/app.sock"_s));
//   auto peer = l.value().accept();          // .value().stream, .value().addr
//   for (auto in = l.value().incoming();;) { auto s = in.next(); ... }
#pragma once

#include "core/fmt/traits.h"

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "std/io/error.h"
#include "std/os/unix/net/addr.h"
#include "std/os/unix/net/stream.h"
#include "std/path.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::listener {

using addr::SocketAddr;
using stream::UnixStream;
using sys::net::connection::socket::unix::Socket;

struct Accepted {
  UnixStream stream;
  SocketAddr addr;
};

class UnixListener;

// Accepted streams, one `accept` per item; never ends by itself.
class QUON_EXPORT Incoming {
 public:
  explicit Incoming(const UnixListener* l) : listener_(l) {}
  io::Result<UnixStream> next();

 private:
  const UnixListener* listener_;
};

class IntoIncoming;

class QUON_EXPORT UnixListener {
 public:
  explicit UnixListener(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  static io::Result<UnixListener> bind(path::Path path);
  static io::Result<UnixListener> bind_addr(const SocketAddr& addr);

  io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(this); }
  // The same iteration, owning the listener.
  IntoIncoming into_incoming() &&;
  io::Result<UnixListener> try_clone() const;
  io::Result<SocketAddr> local_addr() const;
  io::Result<Unit> set_nonblocking(bool on) const;
  io::Result<Option<io::Error>> take_error() const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

// Accepted streams from a listener this iterator owns; never ends by itself.
class QUON_EXPORT IntoIncoming {
 public:
  explicit IntoIncoming(UnixListener l) : listener_(static_cast<UnixListener&&>(l)) {}
  io::Result<UnixStream> next() { return Incoming(&listener_).next(); }

 private:
  UnixListener listener_;
};

inline IntoIncoming UnixListener::into_incoming() && { return IntoIncoming(static_cast<UnixListener&&>(*this)); }

// Debug: UnixListener { fd: .., local: .. }.
QUON_EXPORT core::fmt::Result debug_unix_listener(const void* l /* UnixListener* */, core::fmt::Formatter* f);

}  // namespace quon::std::os::unix::net::listener

namespace quon::std::os::unix::net {
using listener::UnixListener;
}  // namespace quon::std::os::unix::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::os::unix::net::listener::UnixListener, &quon::std::os::unix::net::listener::debug_unix_listener)
