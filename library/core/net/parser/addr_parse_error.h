// `AddrParseError`: the one failure of address parsing, a single byte naming what was being
// parsed. Parsing never panics; every rejected input gives this value with the kind of the
// entry point that was called. Its formatting functions go into format arguments.
//
//   auto r = Ipv4Addr::parse_ascii(bytes);
//   if (r.is_err()) ... r.err().kind == AddrKind::Ipv4 ...   // "invalid IPv4 address syntax"
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::net::parser {

enum class AddrKind : u8 {
  Ip = 0,
  Ipv4 = 1,
  Ipv6 = 2,
  Socket = 3,
  SocketV4 = 4,
  SocketV6 = 5,
};

struct AddrParseError {
  AddrKind kind;
  constexpr bool operator==(const AddrParseError&) const = default;
};
static_assert(sizeof(AddrParseError) == 1);

// Display pads the kind's text ("invalid IPv6 socket address syntax", ...); Debug is the
// tuple `AddrParseError(Ipv6)`.
QUON_EXPORT core::fmt::Result display_addr_parse_error(const void* e /* AddrParseError* */,
                                                       core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_addr_parse_error(const void* e /* AddrParseError* */,
                                                     core::fmt::Formatter* f);

}  // namespace quon::core::net::parser

namespace quon::core::net {
using parser::AddrKind;
using parser::AddrParseError;
}  // namespace quon::core::net
