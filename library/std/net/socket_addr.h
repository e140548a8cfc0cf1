// Turning text, (host, port) pairs and addresses into lists of socket addresses, resolving
// host names through the system resolver where the text is not an address literal. A
// literal never reaches the resolver.
//
// Text: a whole socket address ("127.0.0.1:80", "[::1]:80") is that address; otherwise the
// text is split at its last ':' into a host and a port (an optional '+', then decimal
// digits, at most 65535), and the host is looked up. A (host, port) pair whose host is an
// IP literal is that address with the port.
//
//   io::Result<Vec<SocketAddr>> a = to_socket_addrs("localhost:8080"_s);
//   io::Result<Vec<SocketAddr>> b = to_socket_addrs("::1"_s, 53);
//   auto s = TcpStream::connect("example.test:80"_s);      // tries each address in turn
#pragma once

#include "alloc/vec.h"
#include "core/export.h"
#include "core/net/socket_addr.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::net::socket_addr {

using core::net::SocketAddr;

// Every IPv4 and IPv6 address the resolver gives for `host`, each with `port`.
QUON_EXPORT io::Result<Vec<SocketAddr>> lookup_host(Str host, u16 port);
QUON_EXPORT io::Result<Vec<SocketAddr>> to_socket_addrs(Str text);
QUON_EXPORT io::Result<Vec<SocketAddr>> to_socket_addrs(Str host, u16 port);

// Runs `f` on each address in order until one succeeds; the last error when all fail,
// "could not resolve to any addresses" when there is none.
template <class T, class F>
io::Result<T> each_addr(Slice<const SocketAddr> addrs, F&& f);

namespace detail {
QUON_EXPORT io::Error no_addresses();
}

template <class T, class F>
io::Result<T> each_addr(Slice<const SocketAddr> addrs, F&& f) {
  if (addrs.len == 0) return Err(detail::no_addresses());
  for (usize i = 0;; ++i) {
    io::Result<T> r = f(addrs.ptr[i]);
    if (r.is_ok() || i + 1 == addrs.len) return r;
  }
}

}  // namespace quon::std::net::socket_addr
