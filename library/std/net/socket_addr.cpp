/*
 * Turns text, or a host and a port, into a list of socket addresses. Input that parses as a
 * literal address gives a one-entry list with no lookup; other input goes to lookup_host, which
 * collects the resolver's results in order. The text form must first yield a valid port, so
 * malformed text fails before a lookup starts.
 */
#include "std/net/socket_addr.h"

#include "alloc/string.h"
#include "core/net/parser.h"
#include "std/io/error/const_error.h"
#include "std/sys/net/connection/socket.h"

namespace quon::std::net::socket_addr {

namespace ce = io::error::const_error;
using core::net::IpAddr;

namespace {
// An optional '+', then decimal digits only, within 16 bits.
Option<u16> parse_port(Str s) {
  usize i = 0;
  if (s.len != 0 && s.bytes()[0] == '+') i = 1;
  // Refuses both the empty string and a lone "+".
  if (i == s.len) return None;
  u32 v = 0;
  for (; i < s.len; ++i) {
    u8 c = s.bytes()[i];
    if (c < '0' || c > '9') return None;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v from overflowing: "65536" fails at its last digit, while
    // "0080" passes as 80.
    if (v > 0xffff) return None;
  }
  return u16(v);
}
[[gnu::cold, gnu::noinline]] io::Error lookup_error(sys::net::connection::socket::LookupError&& e) {
  // An operating system error is passed on unchanged; otherwise the message is built from the
  // lookup code.
  if (e.os.is_some()) return static_cast<io::Error&&>(*e.os);
  alloc::string::String text = alloc::string::String::from("failed to lookup address information: "_s);
  text.push_str(alloc::string::String::from_utf8_lossy(sys::net::connection::socket::lookup_error_text(e.code)).as_str());
  return io::Error::new_(io::ErrorKind::Uncategorized, static_cast<alloc::string::String&&>(text));
}
}  // namespace

io::Error detail::no_addresses() { return io::Error::from_static(&ce::NO_ADDRESSES); }

io::Result<Vec<SocketAddr>> lookup_host(Str host, u16 port) {
  namespace sock = sys::net::connection::socket;
  auto l = sock::LookupHost::new_(Slice<const u8>{host.bytes(), host.len}, port);
  if (l.is_err()) return Err(lookup_error(static_cast<sock::LookupError&&>(l.err())));
  Vec<SocketAddr> out = Vec<SocketAddr>::with_capacity(4);
  for (;;) {
    Option<SocketAddr> a = l.value().next();
    // A lookup that yields nothing returns Ok with an empty vector.
    if (!a.is_some()) break;
    out.push(*a);
  }
  return Ok(static_cast<Vec<SocketAddr>&&>(out));
}

io::Result<Vec<SocketAddr>> to_socket_addrs(Str text) {
  auto whole = core::net::parser::from_str_socket_addr(text);
  if (whole.is_ok()) {
    Vec<SocketAddr> out = Vec<SocketAddr>::with_capacity(1);
    out.push(whole.value());
    return Ok(static_cast<Vec<SocketAddr>&&>(out));
  }
  // text.len means no colon found, as a real index is smaller. The scan runs from the end, so
  // "a:b:80" splits into host "a:b" and port 80.
  usize colon = text.len;
  for (usize i = text.len; i > 0; --i) {
    if (text.bytes()[i - 1] == ':') {
      colon = i - 1;
      break;
    }
  }
  if (colon == text.len) return Err(io::Error::from_static(&ce::INVALID_SOCKET_ADDRESS));
  Option<u16> port = parse_port(Str{text.ptr + colon + 1, text.len - colon - 1});
  if (!port.is_some()) return Err(io::Error::from_static(&ce::INVALID_PORT));
  return lookup_host(Str{text.ptr, colon}, *port);
}

io::Result<Vec<SocketAddr>> to_socket_addrs(Str host, u16 port) {
  auto ip = core::net::parser::from_str_ip_addr(host);
  if (ip.is_ok()) {
    Vec<SocketAddr> out = Vec<SocketAddr>::with_capacity(1);
    out.push(SocketAddr::new_(ip.value(), port));
    return Ok(static_cast<Vec<SocketAddr>&&>(out));
  }
  return lookup_host(host, port);
}

}  // namespace quon::std::net::socket_addr
