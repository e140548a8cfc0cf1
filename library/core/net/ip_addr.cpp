#include "core/net/ip_addr.h"

#include "core/fmt/num.h"
#include "core/net/display_buffer.h"

namespace quon::core::net::ip_addr {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

inline bool has_width_or_precision(const core::fmt::Formatter* f) {
  return (f->options.flags & (core::fmt::flags::WIDTH | core::fmt::flags::PRECISION)) != 0;
}

// One to three decimal digits.
inline char* write_octet(u8 n, char* out) {
  const char* pair = &core::fmt::num::DEC_DIGITS_LUT[2 * (n % 100)];
  if (n >= 100) {
    *out++ = char('0' + n / 100);
    *out++ = pair[0];
  } else if (n >= 10) {
    *out++ = pair[0];
  }
  *out++ = pair[1];
  return out;
}

// One to four lowercase hexadecimal digits, no leading zeros.
inline char* write_group(u16 g, char* out) {
  const u32 bits = g == 0 ? 1 : 32 - u32(__builtin_clz(g));
  for (u32 shift = (bits - 1) / 4 * 4 + 4; shift != 0;) {
    shift -= 4;
    *out++ = HEX_DIGITS[(g >> shift) & 0xf];
  }
  return out;
}

// Groups [from, to) separated by ':'.
inline char* write_groups(const u16* groups, usize from, usize to, char* out) {
  for (usize i = from; i < to; ++i) {
    if (i != from) *out++ = ':';
    out = write_group(groups[i], out);
  }
  return out;
}

// The text whole, or padded as one through the fixed buffer it was rendered into.
template <usize N>
core::fmt::Result emit(const DisplayBuffer<N>& b, core::fmt::Formatter* f) {
  if (!has_width_or_precision(f)) return f->write_str(b.as_str());
  return f->pad(b.as_str());
}

}  // namespace

char* render_ipv4(const Ipv4Addr& a, char* out) {
  out = write_octet(a.octets[0], out);
  for (usize i = 1; i < 4; ++i) {
    *out++ = '.';
    out = write_octet(a.octets[i], out);
  }
  return out;
}

char* render_ipv6(const Ipv6Addr& a, char* out) {
  // IPv4-mapped (::ffff:a.b.c.d) is the one form with a dotted part.
  if (Option<Ipv4Addr> v4 = a.to_ipv4_mapped()) {
    constexpr char PREFIX[] = "::ffff:";
    __builtin_memcpy(out, PREFIX, 7);
    return render_ipv4(*v4, out + 7);
  }
  u16 groups[8];
  for (usize i = 0; i < 8; ++i) groups[i] = a.segment(i);
  // The longest run of zero groups; a later run wins only when strictly longer.
  usize best_start = 0, best_len = 0, run_len = 0;
  for (usize i = 0; i < 8; ++i) {
    if (groups[i] != 0) {
      run_len = 0;
      continue;
    }
    if (++run_len > best_len) {
      best_len = run_len;
      best_start = i + 1 - run_len;
    }
  }
  // A single zero group is written out, not compressed.
  if (best_len < 2) return write_groups(groups, 0, 8, out);
  out = write_groups(groups, 0, best_start, out);
  *out++ = ':';
  *out++ = ':';
  return write_groups(groups, best_start + best_len, 8, out);
}

core::fmt::Result display_ipv4_addr(const void* a, core::fmt::Formatter* f) {
  DisplayBuffer<IPV4_TEXT_MAX> b;
  b.set_len(usize(render_ipv4(*static_cast<const Ipv4Addr*>(a), b.data()) - b.data()));
  return emit(b, f);
}

core::fmt::Result debug_ipv4_addr(const void* a, core::fmt::Formatter* f) {
  return display_ipv4_addr(a, f);
}

core::fmt::Result display_ipv6_addr(const void* a, core::fmt::Formatter* f) {
  DisplayBuffer<IPV6_TEXT_MAX> b;
  b.set_len(usize(render_ipv6(*static_cast<const Ipv6Addr*>(a), b.data()) - b.data()));
  return emit(b, f);
}

core::fmt::Result debug_ipv6_addr(const void* a, core::fmt::Formatter* f) {
  return display_ipv6_addr(a, f);
}

core::fmt::Result display_ip_addr(const void* a, core::fmt::Formatter* f) {
  const IpAddr* ip = static_cast<const IpAddr*>(a);
  if (ip->is_ipv4()) return display_ipv4_addr(&ip->v4(), f);
  return display_ipv6_addr(&ip->v6(), f);
}

core::fmt::Result debug_ip_addr(const void* a, core::fmt::Formatter* f) {
  return display_ip_addr(a, f);
}

}  // namespace quon::core::net::ip_addr
