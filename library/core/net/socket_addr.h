// Socket addresses: `SocketAddrV4` (an IPv4 address and a port), `SocketAddrV6` (an IPv6
// address, a port, flow information and a scope id) and `SocketAddr`, one of the two. The
// port and the two 32-bit values are held in host order; the OS layer turns them into the
// kernel's records (network-order port) and back. No heap, no OS.
//
// Display: "1.2.3.4:80"; "[::1]:80", with "%<scope id>" before the "]" only when the scope
// id is not 0; the flow information is never shown. With a width or precision the whole
// text is rendered into a `DisplayBuffer` (21 and 58 bytes) and padded as one. Debug is the
// same text. Parsing is `parse_ascii` (core/net/parser.h holds the rules).
//
//   SocketAddrV6 s{Ipv6Addr::LOCALHOST, 80, 0, 3};
//   Args<"{}"> m{arg(&s, socket_addr::display_socket_addr_v6)};     // "[::1%3]:80"
//   auto r = SocketAddr::parse_ascii(bytes);   if (r.is_ok()) use(r.value().port());
#pragma once

#include "core/fmt/traits.h"
#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/net/ip_addr.h"
#include "core/net/parser/addr_parse_error.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::net::socket_addr {

struct SocketAddrV4 {
  Ipv4Addr ip;
  u16 port;

  // IPv4 ':' port; the whole input must be one address.
  QUON_EXPORT static core::Result<SocketAddrV4, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool operator==(const SocketAddrV4&) const = default;
};
static_assert(sizeof(SocketAddrV4) == 6 && alignof(SocketAddrV4) == 2);
static_assert(offsetof(SocketAddrV4, ip) == 0 && offsetof(SocketAddrV4, port) == 4);
static_assert(::std::is_trivially_copyable_v<SocketAddrV4>);

struct SocketAddrV6 {
  Ipv6Addr ip;
  u16 port;
  u32 flowinfo;
  u32 scope_id;

  // '[' IPv6 optional('%' scope id) ']' ':' port; the whole input must be one address.
  // The flow information of a parsed address is 0, and so is an absent scope id.
  QUON_EXPORT static core::Result<SocketAddrV6, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool operator==(const SocketAddrV6& o) const {
    return ip == o.ip && port == o.port && flowinfo == o.flowinfo && scope_id == o.scope_id;
  }
};
static_assert(sizeof(SocketAddrV6) == 28 && alignof(SocketAddrV6) == 4);
static_assert(offsetof(SocketAddrV6, ip) == 0 && offsetof(SocketAddrV6, port) == 16 &&
              offsetof(SocketAddrV6, flowinfo) == 20 && offsetof(SocketAddrV6, scope_id) == 24);
static_assert(::std::is_trivially_copyable_v<SocketAddrV6>);

// Either socket address, tagged V4 = 0, V6 = 1 (one byte), the address at offset 4.
struct SocketAddr {
  enum class Tag : u8 { V4 = 0, V6 = 1 };

  Tag tag;
  union {
    SocketAddrV4 v4_;
    SocketAddrV6 v6_;
  };

  constexpr SocketAddr() : tag(Tag::V4), v4_{} {}
  constexpr SocketAddr(SocketAddrV4 a) : tag(Tag::V4), v4_(a) {}
  constexpr SocketAddr(SocketAddrV6 a) : tag(Tag::V6), v6_(a) {}
  // The address with the port; V6 gets flow information and scope id 0.
  static constexpr SocketAddr new_(IpAddr ip, u16 port) {
    if (ip.is_ipv4()) return SocketAddr(SocketAddrV4{ip.v4(), port});
    return SocketAddr(SocketAddrV6{ip.v6(), port, 0, 0});
  }

  // A socket-v4 address, or else a socket-v6 one; the whole input must be one address.
  QUON_EXPORT static core::Result<SocketAddr, parser::AddrParseError> parse_ascii(
      Slice<const u8> input);

  constexpr bool is_ipv4() const { return tag == Tag::V4; }
  constexpr bool is_ipv6() const { return tag == Tag::V6; }
  // Unchecked: ask `is_ipv4()` / `is_ipv6()` first.
  constexpr const SocketAddrV4& v4() const { return v4_; }
  constexpr const SocketAddrV6& v6() const { return v6_; }

  constexpr IpAddr ip() const { return is_ipv4() ? IpAddr(v4_.ip) : IpAddr(v6_.ip); }
  constexpr u16 port() const { return is_ipv4() ? v4_.port : v6_.port; }

  constexpr bool operator==(const SocketAddr& o) const {
    if (tag != o.tag) return false;
    return is_ipv4() ? v4_ == o.v4_ : v6_ == o.v6_;
  }
};
static_assert(sizeof(SocketAddr) == 32 && alignof(SocketAddr) == 4);
static_assert(offsetof(SocketAddr, v4_) == 4 && offsetof(SocketAddr, v6_) == 4);
static_assert(::std::is_trivially_copyable_v<SocketAddr>);

// Display and Debug (the same text), for format arguments.
QUON_EXPORT core::fmt::Result display_socket_addr_v4(const void* a /* SocketAddrV4* */,
                                                     core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_socket_addr_v4(const void* a /* SocketAddrV4* */,
                                                   core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_socket_addr_v6(const void* a /* SocketAddrV6* */,
                                                     core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_socket_addr_v6(const void* a /* SocketAddrV6* */,
                                                   core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_socket_addr(const void* a /* SocketAddr* */,
                                                  core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_socket_addr(const void* a /* SocketAddr* */,
                                                core::fmt::Formatter* f);

}  // namespace quon::core::net::socket_addr

namespace quon::core::net {
using socket_addr::SocketAddr;
using socket_addr::SocketAddrV4;
using socket_addr::SocketAddrV6;
}  // namespace quon::core::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::core::net::socket_addr::SocketAddrV4, &quon::core::net::socket_addr::display_socket_addr_v4)
QUON_FORMAT_TRAIT(Debug, quon::core::net::socket_addr::SocketAddrV4, &quon::core::net::socket_addr::debug_socket_addr_v4)
QUON_FORMAT_TRAIT(Display, quon::core::net::socket_addr::SocketAddrV6, &quon::core::net::socket_addr::display_socket_addr_v6)
QUON_FORMAT_TRAIT(Debug, quon::core::net::socket_addr::SocketAddrV6, &quon::core::net::socket_addr::debug_socket_addr_v6)
QUON_FORMAT_TRAIT(Display, quon::core::net::socket_addr::SocketAddr, &quon::core::net::socket_addr::display_socket_addr)
QUON_FORMAT_TRAIT(Debug, quon::core::net::socket_addr::SocketAddr, &quon::core::net::socket_addr::debug_socket_addr)
