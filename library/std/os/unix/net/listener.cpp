/*
 * Implements the listening side of Unix-domain stream sockets. Binding runs path to address, then
 * socket, bind and listen, and a `UnixListener` exists only once all of these have succeeded. Each
 * accept yields a new stream together with the peer's address, and `Incoming` repeats that accept,
 * keeping just the stream.
 */
#include "std/os/unix/net/listener.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/os/unix/net/common.h"

namespace quon::std::os::unix::net::listener {

namespace sock = sys::net::connection::socket::unix;

// There is no end value: each call accepts once, and after an error the caller may call again. The
// listener is reached through `listener_`, so it must outlive the iteration.
io::Result<UnixStream> Incoming::next() {
  auto a = listener_->accept();
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return Ok(static_cast<UnixStream&&>(a.value().stream));
}

io::Result<UnixListener> UnixListener::bind(path::Path path) {
  auto a = SocketAddr::from_pathname(path);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return bind_addr(a.value());
}

// The order matters: the address has to be bound before listening starts. A failure at any step
// returns with the socket still owned by `s`, which then goes away.
io::Result<UnixListener> UnixListener::bind_addr(const SocketAddr& addr) {
  auto s = common::new_socket(true);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto b = s.value().bind(addr.to_raw());
  if (b.is_err()) return Err(static_cast<io::Error&&>(b.err()));
  // -1: the kernel's largest backlog.
  auto l = s.value().listen(-1);
  if (l.is_err()) return Err(static_cast<io::Error&&>(l.err()));
  return Ok(UnixListener(static_cast<Socket&&>(s.value())));
}

io::Result<Accepted> UnixListener::accept() const {
  sock::RawAddr raw{};
  auto s = inner_.accept(&raw, sock::SOCKADDR_UN_LEN);
  if (s.is_err()) return Err(static_cast<io::Error&&>(s.err()));
  auto a = SocketAddr::from_raw(raw);
  // If the address cannot be converted, the connection just accepted is given up with `s` and the
  // caller gets only the error.
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  // The socket is moved into the stream, which becomes its owner. A client that never bound its
  // socket has an unnamed address here.
  return Ok(Accepted{UnixStream(static_cast<Socket&&>(s.value())), a.value()});
}

// Both listeners refer to the same underlying socket and so take connections from one queue.
io::Result<UnixListener> UnixListener::try_clone() const {
  auto c = inner_.try_clone();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  return Ok(UnixListener(static_cast<Socket&&>(c.value())));
}
io::Result<SocketAddr> UnixListener::local_addr() const { return common::local_addr(inner_); }
io::Result<Unit> UnixListener::set_nonblocking(bool on) const { return inner_.set_nonblocking(on); }
io::Result<Option<io::Error>> UnixListener::take_error() const { return inner_.take_error(); }

// Shows the descriptor, and the local address if the kernel gives it; a failed lookup just omits
// that field.
core::fmt::Result debug_unix_listener(const void* p, core::fmt::Formatter* f) {
  const UnixListener* l = static_cast<const UnixListener*>(p);
  core::fmt::builders::DebugStruct d = f->debug_struct("UnixListener"_s);
  i32 fd = l->as_raw_fd();
  d.field("fd"_s, core::fmt::DebugRef{&fd, &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>});
  auto local = l->local_addr();
  if (local.is_ok()) d.field("local"_s, core::fmt::DebugRef{&local.value(), &core::panicking::debug_vtable_of<SocketAddr, addr::debug_socket_addr>});
  return d.finish();
}

}  // namespace quon::std::os::unix::net::listener
