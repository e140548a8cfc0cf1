#include "core/net/parser.h"

#include "core/fmt/builders.h"

namespace quon::core::net::parser {

namespace {

// Hexadecimal digit values by byte, 16 for every other byte: one load per digit.
struct HexTable {
  u8 value[256];
  constexpr HexTable() : value() {
    for (u32 c = 0; c < 256; ++c) {
      value[c] = 16;
      if (c >= '0' && c <= '9') value[c] = u8(c - '0');
      if (c >= 'a' && c <= 'f') value[c] = u8(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') value[c] = u8(c - 'A' + 10);
    }
  }
};
constexpr HexTable HEX;

// The value of c as a digit of `radix` (10 or 16); radix itself or more when it is none.
inline u32 digit_value(u8 c, u32 radix) {
  if (radix == 16) return HEX.value[c];
  return u32(c) - '0';
}

template <class T>
constexpr u32 max_of() {
  return u32(T(~T(0)));
}

// The whole input as one item of `read`, or the error of `kind`.
template <class T, Option<T> (Parser::*read)()>
core::Result<T, AddrParseError> parse_with(Slice<const u8> input, AddrKind kind) {
  Parser p(input);
  Option<T> r = (p.*read)();
  if (r.is_some() && p.is_eof()) return Ok(*r);
  return Err(AddrParseError{kind});
}

Slice<const u8> bytes_of(Str s) { return Slice<const u8>{s.bytes(), s.len}; }

}  // namespace

inline bool Parser::read_given_char(u8 c) {
  if (pos_ == end_ || *pos_ != c) return false;
  ++pos_;
  return true;
}

// Always inlined: every rule calls it with constant arguments, which fold the digit test
// and the choice of loop away.
template <class T>
[[gnu::always_inline]] inline Option<T> Parser::read_number(u32 radix, Option<u32> max_digits,
                                                            bool allow_zero_prefix) {
  const u8* p = pos_;
  const bool leading_zero = p != end_ && *p == '0';
  u32 count = 0;
  T value;
  if (max_digits.is_some()) {
    // Few digits: a 32-bit sum cannot overflow before the count check stops it.
    const u32 max = *max_digits;
    u32 acc = 0;
    for (; p != end_; ++p) {
      u32 d = digit_value(*p, radix);
      if (d >= radix) break;
      acc = acc * radix + d;
      if (++count > max) return None;
    }
    if (acc > max_of<T>()) return None;
    value = T(acc);
  } else {
    T acc = 0;
    for (; p != end_; ++p) {
      u32 d = digit_value(*p, radix);
      if (d >= radix) break;
      if (__builtin_mul_overflow(acc, T(radix), &acc) || __builtin_add_overflow(acc, T(d), &acc))
        return None;
      ++count;
    }
    value = acc;
  }
  if (count == 0 || (!allow_zero_prefix && leading_zero && count > 1)) return None;
  pos_ = p;
  return value;
}

template Option<u8> Parser::read_number<u8>(u32, Option<u32>, bool);
template Option<u16> Parser::read_number<u16>(u32, Option<u32>, bool);
template Option<u32> Parser::read_number<u32>(u32, Option<u32>, bool);

namespace {

// An octet: what read_number(10, 3 digits, no leading zero) reads, written out digit by
// digit, since addresses are mostly IPv4 and this is most of their reading. Advances `p`
// only on success.
[[gnu::always_inline]] inline bool read_octet(const u8*& p, const u8* end, u32& out) {
  if (p == end || u32(*p) - '0' > 9) return false;
  u32 v = u32(*p) - '0';
  const u8* q = p + 1;
  if (q != end && u32(*q) - '0' <= 9) {
    if (v == 0) return false;  // a leading zero
    v = v * 10 + (u32(*q) - '0');
    ++q;
    if (q != end && u32(*q) - '0' <= 9) {
      v = v * 10 + (u32(*q) - '0');
      ++q;
      // A fourth digit is one too many.
      if (v > 255 || (q != end && u32(*q) - '0' <= 9)) return false;
    }
  }
  out = v;
  p = q;
  return true;
}

}  // namespace

Option<Ipv4Addr> Parser::read_ipv4_addr() {
  // A local cursor, stored back only on success; the octets gather in a word.
  const u8* p = pos_;
  u32 bits = 0;
  for (usize i = 0; i < 4; ++i) {
    if (i != 0) {
      if (p == end_ || *p != '.') return None;
      ++p;
    }
    u32 octet;
    if (!read_octet(p, end_, octet)) return None;
    bits = bits << 8 | octet;
  }
  pos_ = p;
  return Ipv4Addr::from_bits(bits);
}

// Each slot is separator (except the first) then a group, or an IPv4 address filling two
// slots when two remain; a slot that does not parse ends the reading with its separator
// unread. An IPv4 address can only begin where a run of at most three digits ends at a
// '.', which is exactly where a group read stops before a '.', so the group is read first
// and the address tried only then: the same outcome as trying the address first, without
// reading every group twice.
Parser::Groups Parser::read_groups(u16* groups, usize limit) {
  for (usize i = 0; i < limit; ++i) {
    const u8* slot_start = pos_;
    if (i > 0 && !read_given_char(':')) return Groups{i, false};
    const u8* group_start = pos_;
    Option<u16> group = read_number<u16>(16, 4u, true);
    if (group.is_none()) {
      pos_ = slot_start;
      return Groups{i, false};
    }
    if (i + 1 < limit && pos_ != end_ && *pos_ == '.') {
      const u8* group_end = pos_;
      pos_ = group_start;
      Option<Ipv4Addr> v4 = read_ipv4_addr();
      if (v4.is_some()) {
        groups[i] = u16(v4->octets[0] << 8 | v4->octets[1]);
        groups[i + 1] = u16(v4->octets[2] << 8 | v4->octets[3]);
        return Groups{i + 2, true};
      }
      pos_ = group_end;
    }
    groups[i] = *group;
  }
  return Groups{limit, false};
}

Option<Ipv6Addr> Parser::read_ipv6_addr() {
  const u8* start = pos_;
  u16 groups[8] = {};
  const Groups head = read_groups(groups, 8);
  if (head.count == 8) return Ipv6Addr::from_segments(groups);
  // An IPv4 part ends the address; "::" may not follow it.
  if (head.ended_with_ipv4 || !read_given_char(':') || !read_given_char(':')) {
    pos_ = start;
    return None;
  }
  // "::" stands for at least one zero group, so at most 7 - head groups follow it.
  u16 tail[7];
  const Groups rest = read_groups(tail, 7 - head.count);
  for (usize i = 0; i < rest.count; ++i) groups[8 - rest.count + i] = tail[i];
  return Ipv6Addr::from_segments(groups);
}

Option<IpAddr> Parser::read_ip_addr() {
  if (Option<Ipv4Addr> a = read_ipv4_addr()) return IpAddr(*a);
  if (Option<Ipv6Addr> a = read_ipv6_addr()) return IpAddr(*a);
  return None;
}

Option<u16> Parser::read_port() {
  const u8* start = pos_;
  if (read_given_char(':'))
    if (Option<u16> port = read_number<u16>(10, None, true)) return port;
  pos_ = start;
  return None;
}

Option<u32> Parser::read_scope_id() {
  const u8* start = pos_;
  if (read_given_char('%'))
    if (Option<u32> scope = read_number<u32>(10, None, true)) return scope;
  pos_ = start;
  return None;
}

Option<SocketAddrV4> Parser::read_socket_addr_v4() {
  const u8* start = pos_;
  if (Option<Ipv4Addr> ip = read_ipv4_addr())
    if (Option<u16> port = read_port()) return SocketAddrV4{*ip, *port};
  pos_ = start;
  return None;
}

Option<SocketAddrV6> Parser::read_socket_addr_v6() {
  const u8* start = pos_;
  if (read_given_char('[')) {
    if (Option<Ipv6Addr> ip = read_ipv6_addr()) {
      const u32 scope_id = read_scope_id().unwrap_or(0);
      if (read_given_char(']'))
        if (Option<u16> port = read_port()) return SocketAddrV6{*ip, *port, 0, scope_id};
    }
  }
  pos_ = start;
  return None;
}

Option<SocketAddr> Parser::read_socket_addr() {
  if (Option<SocketAddrV4> a = read_socket_addr_v4()) return SocketAddr(*a);
  if (Option<SocketAddrV6> a = read_socket_addr_v6()) return SocketAddr(*a);
  return None;
}

}  // namespace quon::core::net::parser

namespace quon::core::net::ip_addr {

core::Result<Ipv4Addr, parser::AddrParseError> Ipv4Addr::parse_ascii(Slice<const u8> input) {
  // No address is longer than "255.255.255.255": refuse longer input before reading it.
  if (input.len > IPV4_TEXT_MAX) return Err(parser::AddrParseError{parser::AddrKind::Ipv4});
  return parser::parse_with<Ipv4Addr, &parser::Parser::read_ipv4_addr>(input,
                                                                        parser::AddrKind::Ipv4);
}

core::Result<Ipv6Addr, parser::AddrParseError> Ipv6Addr::parse_ascii(Slice<const u8> input) {
  return parser::parse_with<Ipv6Addr, &parser::Parser::read_ipv6_addr>(input,
                                                                        parser::AddrKind::Ipv6);
}

core::Result<IpAddr, parser::AddrParseError> IpAddr::parse_ascii(Slice<const u8> input) {
  return parser::parse_with<IpAddr, &parser::Parser::read_ip_addr>(input, parser::AddrKind::Ip);
}

}  // namespace quon::core::net::ip_addr

namespace quon::core::net::socket_addr {

core::Result<SocketAddrV4, parser::AddrParseError> SocketAddrV4::parse_ascii(
    Slice<const u8> input) {
  return parser::parse_with<SocketAddrV4, &parser::Parser::read_socket_addr_v4>(
      input, parser::AddrKind::SocketV4);
}

core::Result<SocketAddrV6, parser::AddrParseError> SocketAddrV6::parse_ascii(
    Slice<const u8> input) {
  return parser::parse_with<SocketAddrV6, &parser::Parser::read_socket_addr_v6>(
      input, parser::AddrKind::SocketV6);
}

core::Result<SocketAddr, parser::AddrParseError> SocketAddr::parse_ascii(Slice<const u8> input) {
  return parser::parse_with<SocketAddr, &parser::Parser::read_socket_addr>(
      input, parser::AddrKind::Socket);
}

}  // namespace quon::core::net::socket_addr

namespace quon::core::net::parser {

core::Result<Ipv4Addr, AddrParseError> from_str_ipv4_addr(Str s) {
  return Ipv4Addr::parse_ascii(bytes_of(s));
}
core::Result<Ipv6Addr, AddrParseError> from_str_ipv6_addr(Str s) {
  return Ipv6Addr::parse_ascii(bytes_of(s));
}
core::Result<IpAddr, AddrParseError> from_str_ip_addr(Str s) {
  return IpAddr::parse_ascii(bytes_of(s));
}
core::Result<SocketAddrV4, AddrParseError> from_str_socket_addr_v4(Str s) {
  return SocketAddrV4::parse_ascii(bytes_of(s));
}
core::Result<SocketAddrV6, AddrParseError> from_str_socket_addr_v6(Str s) {
  return SocketAddrV6::parse_ascii(bytes_of(s));
}
core::Result<SocketAddr, AddrParseError> from_str_socket_addr(Str s) {
  return SocketAddr::parse_ascii(bytes_of(s));
}

namespace {

constexpr Str ERROR_TEXTS[] = {
    Str::lit("invalid IP address syntax"),
    Str::lit("invalid IPv4 address syntax"),
    Str::lit("invalid IPv6 address syntax"),
    Str::lit("invalid socket address syntax"),
    Str::lit("invalid IPv4 socket address syntax"),
    Str::lit("invalid IPv6 socket address syntax"),
};
constexpr Str KIND_NAMES[] = {Str::lit("Ip"),     Str::lit("Ipv4"),     Str::lit("Ipv6"),
                              Str::lit("Socket"), Str::lit("SocketV4"), Str::lit("SocketV6")};

core::fmt::Result debug_addr_kind(const void* k, core::fmt::Formatter* f) {
  return f->write_str(KIND_NAMES[u8(*static_cast<const AddrKind*>(k))]);
}
constexpr core::fmt::FmtVTable KIND_DEBUG{{nullptr, 1, 1}, &debug_addr_kind};

}  // namespace

core::fmt::Result display_addr_parse_error(const void* e, core::fmt::Formatter* f) {
  return f->pad(ERROR_TEXTS[u8(static_cast<const AddrParseError*>(e)->kind)]);
}

core::fmt::Result debug_addr_parse_error(const void* e, core::fmt::Formatter* f) {
  const AddrParseError* err = static_cast<const AddrParseError*>(e);
  core::fmt::DebugRef kind{const_cast<AddrKind*>(&err->kind), &KIND_DEBUG};
  return f->debug_tuple_field1_finish(Str::lit("AddrParseError"), kind);
}

}  // namespace quon::core::net::parser
