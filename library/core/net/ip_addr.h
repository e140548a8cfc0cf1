// IP addresses: `Ipv4Addr` (four octets), `Ipv6Addr` (sixteen octets, eight big-endian
// 16-bit segments) and `IpAddr`, one of the two. Plain values in network order, the first
// octet the leftmost in text; no heap, no OS. Converting them to the kernel's socket records
// is the OS layer's business.
//
// Display: IPv4 as four decimal octets; IPv6 with the longest run of two or more zero
// segments written "::" (the first of equally long runs), lowercase hexadecimal without
// leading zeros, and the dotted form only after "::ffff:" (IPv4-mapped addresses). With a
// width or precision the whole text is rendered into a `DisplayBuffer` and padded as one.
// Debug is the same text. Parsing is `parse_ascii` (core/net/parser.h holds the rules).
//
//   Ipv6Addr a = Ipv6Addr::new_(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
//   Args<"{:>20}"> m{arg(&a, ip_addr::display_ipv6_addr)};        // "         2001:db8::1"
//   auto r = IpAddr::parse_ascii(bytes);   if (r.is_ok() && r.value().is_ipv4()) ...
#pragma once

#include "core/fmt/traits.h"
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/net/parser/addr_parse_error.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::net::ip_addr {

struct Ipv6Addr;

struct Ipv4Addr {
  u8 octets[4];

  static constexpr Ipv4Addr new_(u8 a, u8 b, u8 c, u8 d) { return Ipv4Addr{{a, b, c, d}}; }
  // The address whose octets are the big-endian bytes of `bits` (127.0.0.1 is 0x7f000001).
  static constexpr Ipv4Addr from_bits(u32 bits) {
    return new_(u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits));
  }
  constexpr u32 to_bits() const {
    return u32(octets[0]) << 24 | u32(octets[1]) << 16 | u32(octets[2]) << 8 | octets[3];
  }

  static const Ipv4Addr LOCALHOST;    // 127.0.0.1
  static const Ipv4Addr UNSPECIFIED;  // 0.0.0.0
  static const Ipv4Addr BROADCAST;    // 255.255.255.255

  // The whole input must be one address (input longer than 15 bytes fails at once).
  QUON_EXPORT static core::Result<Ipv4Addr, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool is_unspecified() const { return to_bits() == 0; }
  constexpr bool is_loopback() const { return octets[0] == 127; }      // 127.0.0.0/8
  constexpr bool is_multicast() const { return (octets[0] & 0xf0) == 0xe0; }  // 224.0.0.0/4
  constexpr bool is_broadcast() const { return to_bits() == 0xffffffff; }
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16.
  constexpr bool is_private() const {
    return octets[0] == 10 || (octets[0] == 172 && (octets[1] & 0xf0) == 16) ||
           (octets[0] == 192 && octets[1] == 168);
  }
  constexpr bool is_link_local() const { return octets[0] == 169 && octets[1] == 254; }
  // ::ffff:a.b.c.d, the form a dual-stack socket reports an IPv4 peer in.
  constexpr Ipv6Addr to_ipv6_mapped() const;

  // Octet by octet.
  constexpr Ipv4Addr& operator|=(const Ipv4Addr& o) {
    for (usize i = 0; i < 4; ++i) octets[i] |= o.octets[i];
    return *this;
  }
  constexpr Ipv4Addr& operator&=(const Ipv4Addr& o) {
    for (usize i = 0; i < 4; ++i) octets[i] &= o.octets[i];
    return *this;
  }
  constexpr bool operator==(const Ipv4Addr&) const = default;
};
static_assert(sizeof(Ipv4Addr) == 4 && alignof(Ipv4Addr) == 1);
static_assert(::std::is_trivially_copyable_v<Ipv4Addr>);

inline constexpr Ipv4Addr Ipv4Addr::LOCALHOST = Ipv4Addr::new_(127, 0, 0, 1);
inline constexpr Ipv4Addr Ipv4Addr::UNSPECIFIED = Ipv4Addr::new_(0, 0, 0, 0);
inline constexpr Ipv4Addr Ipv4Addr::BROADCAST = Ipv4Addr::new_(255, 255, 255, 255);

struct Ipv6Addr {
  u8 octets[16];

  static constexpr Ipv6Addr new_(u16 a, u16 b, u16 c, u16 d, u16 e, u16 f, u16 g, u16 h) {
    const u16 s[8] = {a, b, c, d, e, f, g, h};
    return from_segments(s);
  }
  static constexpr Ipv6Addr from_segments(const u16 (&s)[8]) {
    Ipv6Addr r{};
    for (usize i = 0; i < 8; ++i) {
      r.octets[2 * i] = u8(s[i] >> 8);
      r.octets[2 * i + 1] = u8(s[i]);
    }
    return r;
  }
  // Segment i (0 to 7), from its two big-endian octets.
  constexpr u16 segment(usize i) const { return u16(octets[2 * i] << 8 | octets[2 * i + 1]); }

  static const Ipv6Addr LOCALHOST;    // ::1
  static const Ipv6Addr UNSPECIFIED;  // ::

  // The whole input must be one address.
  QUON_EXPORT static core::Result<Ipv6Addr, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool is_unspecified() const { return *this == UNSPECIFIED; }
  constexpr bool is_loopback() const { return *this == LOCALHOST; }
  constexpr bool is_multicast() const { return octets[0] == 0xff; }  // ff00::/8
  // The IPv4 address of ::ffff:a.b.c.d; nothing for every other address.
  constexpr Option<Ipv4Addr> to_ipv4_mapped() const {
    for (usize i = 0; i < 10; ++i)
      if (octets[i] != 0) return None;
    if (octets[10] != 0xff || octets[11] != 0xff) return None;
    return Ipv4Addr::new_(octets[12], octets[13], octets[14], octets[15]);
  }

  constexpr Ipv6Addr& operator|=(const Ipv6Addr& o) {
    for (usize i = 0; i < 16; ++i) octets[i] |= o.octets[i];
    return *this;
  }
  constexpr Ipv6Addr& operator&=(const Ipv6Addr& o) {
    for (usize i = 0; i < 16; ++i) octets[i] &= o.octets[i];
    return *this;
  }
  constexpr bool operator==(const Ipv6Addr&) const = default;
};
static_assert(sizeof(Ipv6Addr) == 16 && alignof(Ipv6Addr) == 1);
static_assert(::std::is_trivially_copyable_v<Ipv6Addr>);

inline constexpr Ipv6Addr Ipv6Addr::LOCALHOST = Ipv6Addr::new_(0, 0, 0, 0, 0, 0, 0, 1);
inline constexpr Ipv6Addr Ipv6Addr::UNSPECIFIED = Ipv6Addr::new_(0, 0, 0, 0, 0, 0, 0, 0);

constexpr Ipv6Addr Ipv4Addr::to_ipv6_mapped() const {
  Ipv6Addr r{};
  r.octets[10] = 0xff;
  r.octets[11] = 0xff;
  for (usize i = 0; i < 4; ++i) r.octets[12 + i] = octets[i];
  return r;
}

// Either address, tagged V4 = 0, V6 = 1 (one byte), the address at offset 1.
struct IpAddr {
  enum class Tag : u8 { V4 = 0, V6 = 1 };

  Tag tag;
  union {
    Ipv4Addr v4_;
    Ipv6Addr v6_;
  };

  constexpr IpAddr() : tag(Tag::V4), v4_{} {}
  constexpr IpAddr(Ipv4Addr a) : tag(Tag::V4), v4_(a) {}
  constexpr IpAddr(Ipv6Addr a) : tag(Tag::V6), v6_(a) {}

  // IPv4, or else IPv6; the whole input must be one address.
  QUON_EXPORT static core::Result<IpAddr, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool is_ipv4() const { return tag == Tag::V4; }
  constexpr bool is_ipv6() const { return tag == Tag::V6; }
  // Unchecked: ask `is_ipv4()` / `is_ipv6()` first.
  constexpr const Ipv4Addr& v4() const { return v4_; }
  constexpr const Ipv6Addr& v6() const { return v6_; }

  constexpr bool is_unspecified() const {
    return is_ipv4() ? v4_.is_unspecified() : v6_.is_unspecified();
  }
  constexpr bool is_loopback() const { return is_ipv4() ? v4_.is_loopback() : v6_.is_loopback(); }
  constexpr bool is_multicast() const {
    return is_ipv4() ? v4_.is_multicast() : v6_.is_multicast();
  }

  constexpr bool operator==(const IpAddr& o) const {
    if (tag != o.tag) return false;
    return is_ipv4() ? v4_ == o.v4_ : v6_ == o.v6_;
  }
};
static_assert(sizeof(IpAddr) == 17 && alignof(IpAddr) == 1);
static_assert(__builtin_offsetof(IpAddr, v4_) == 1 && __builtin_offsetof(IpAddr, v6_) == 1);
static_assert(::std::is_trivially_copyable_v<IpAddr>);

// Display and Debug (the same text), for format arguments.
QUON_EXPORT core::fmt::Result display_ipv4_addr(const void* a /* Ipv4Addr* */,
                                                core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_ipv4_addr(const void* a /* Ipv4Addr* */,
                                              core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_ipv6_addr(const void* a /* Ipv6Addr* */,
                                                core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_ipv6_addr(const void* a /* Ipv6Addr* */,
                                              core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_ip_addr(const void* a /* IpAddr* */,
                                              core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_ip_addr(const void* a /* IpAddr* */, core::fmt::Formatter* f);

// The renderers the address and socket-address Display share: each writes the unpadded
// text at `out` (at most the given number of bytes) and returns the end.
inline constexpr usize IPV4_TEXT_MAX = 15;  // "255.255.255.255"
inline constexpr usize IPV6_TEXT_MAX = 39;  // eight groups of four digits and seven colons
char* render_ipv4(const Ipv4Addr& a, char* out);
char* render_ipv6(const Ipv6Addr& a, char* out);

}  // namespace quon::core::net::ip_addr

namespace quon::core::net {
using ip_addr::IpAddr;
using ip_addr::Ipv4Addr;
using ip_addr::Ipv6Addr;
}  // namespace quon::core::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::core::net::ip_addr::Ipv4Addr, &quon::core::net::ip_addr::display_ipv4_addr)
QUON_FORMAT_TRAIT(Debug, quon::core::net::ip_addr::Ipv4Addr, &quon::core::net::ip_addr::debug_ipv4_addr)
QUON_FORMAT_TRAIT(Display, quon::core::net::ip_addr::Ipv6Addr, &quon::core::net::ip_addr::display_ipv6_addr)
QUON_FORMAT_TRAIT(Debug, quon::core::net::ip_addr::Ipv6Addr, &quon::core::net::ip_addr::debug_ipv6_addr)
QUON_FORMAT_TRAIT(Display, quon::core::net::ip_addr::IpAddr, &quon::core::net::ip_addr::display_ip_addr)
QUON_FORMAT_TRAIT(Debug, quon::core::net::ip_addr::IpAddr, &quon::core::net::ip_addr::debug_ip_addr)
