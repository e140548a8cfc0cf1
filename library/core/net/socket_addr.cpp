/*
 * Turns IPv4, IPv6 and either-kind socket addresses into text for the formatter. Each concrete
 * renderer writes through a raw cursor into a stack buffer sized for the longest possible text,
 * records the length, then hands the whole to one shared output step. The either-kind entry points
 * dispatch on the tag, and the debug forms forward to the display ones.
 */
#include "core/net/socket_addr.h"

#include "core/fmt/num.h"
#include "core/net/display_buffer.h"

namespace quon::core::net::socket_addr {

namespace {

// "[" address "%" scope id "]:" port, every part at its longest.
constexpr usize V4_TEXT_MAX = ip_addr::IPV4_TEXT_MAX + 1 + 5;
constexpr usize V6_TEXT_MAX = 1 + ip_addr::IPV6_TEXT_MAX + 1 + 10 + 2 + 5;
// A longer part must raise these sums too, since the renderers write without bounds checks.
static_assert(V4_TEXT_MAX == 21 && V6_TEXT_MAX == 58);

// n in decimal, at most ten digits.
char* write_decimal(u32 n, char* out) {
  char digits[10];
  char* p = digits + 10;
  while (n >= 100) {
    p -= 2;
    __builtin_memcpy(p, &core::fmt::num::DEC_DIGITS_LUT[2 * (n % 100)], 2);
    n /= 100;
  }
  if (n >= 10) {
    p -= 2;
    __builtin_memcpy(p, &core::fmt::num::DEC_DIGITS_LUT[2 * n], 2);
  } else {
    *--p = char('0' + n);
  }
  const usize len = usize(digits + 10 - p);
  __builtin_memcpy(out, p, len);
  return out + len;
}

template <usize N>
core::fmt::Result emit(const DisplayBuffer<N>& b, core::fmt::Formatter* f) {
  if ((f->options.flags & (core::fmt::flags::WIDTH | core::fmt::flags::PRECISION)) == 0)
    return f->write_str(b.as_str());
  return f->pad(b.as_str());
}

}  // namespace

core::fmt::Result display_socket_addr_v4(const void* a, core::fmt::Formatter* f) {
  const SocketAddrV4* s = static_cast<const SocketAddrV4*>(a);
  DisplayBuffer<V4_TEXT_MAX> b;
  char* out = ip_addr::render_ipv4(s->ip, b.data());
  *out++ = ':';
  out = write_decimal(s->port, out);
  // The bytes went in through the raw pointer, so the length must be set before `emit` reads the
  // text.
  b.set_len(usize(out - b.data()));
  return emit(b, f);
}

core::fmt::Result debug_socket_addr_v4(const void* a, core::fmt::Formatter* f) {
  return display_socket_addr_v4(a, f);
}

core::fmt::Result display_socket_addr_v6(const void* a, core::fmt::Formatter* f) {
  const SocketAddrV6* s = static_cast<const SocketAddrV6*>(a);
  DisplayBuffer<V6_TEXT_MAX> b;
  char* out = b.data();
  *out++ = '[';
  out = ip_addr::render_ipv6(s->ip, out);
  // Scope id 0 is "no scope"; the flow information is never shown.
  if (s->scope_id != 0) {
    *out++ = '%';
    out = write_decimal(s->scope_id, out);
  }
  *out++ = ']';
  *out++ = ':';
  out = write_decimal(s->port, out);
  b.set_len(usize(out - b.data()));
  return emit(b, f);
}

core::fmt::Result debug_socket_addr_v6(const void* a, core::fmt::Formatter* f) {
  return display_socket_addr_v6(a, f);
}

core::fmt::Result display_socket_addr(const void* a, core::fmt::Formatter* f) {
  const SocketAddr* s = static_cast<const SocketAddr*>(a);
  // The accessors don't check the tag, so it is tested first.
  if (s->is_ipv4()) return display_socket_addr_v4(&s->v4(), f);
  return display_socket_addr_v6(&s->v6(), f);
}

core::fmt::Result debug_socket_addr(const void* a, core::fmt::Formatter* f) {
  return display_socket_addr(a, f);
}

}  // namespace quon::core::net::socket_addr
