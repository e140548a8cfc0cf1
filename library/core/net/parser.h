// Text to addresses: the cursor parser behind every `parse_ascii` of core::net, and the
// text (`Str`) forms of those entry points.
//
// Grammar, with the digit rules of each number:
//   IPv4     octet '.' octet '.' octet '.' octet      octet: decimal, 1-3 digits, at most
//                                                     255, no leading zero ("0" itself is one)
//   IPv6     up to 8 groups separated by ':', one "::" standing for at least one zero group;
//            the last two groups may be written as an IPv4 address, but never before "::"
//                                                     group: hexadecimal, 1-4 digits, any case
//   socket   IPv4 ':' port   |   '[' IPv6 ['%' scope id] ']' ':' port
//                                                     port: decimal, any number of digits
//                                                     (leading zeros too), at most 65535;
//                                                     scope id: the same, at most 2^32 - 1
// Every rule is attempted atomically: a read that fails leaves the cursor where the read
// began, so the caller may try another rule at the same place. The entry points accept an
// input only when one rule consumes all of it. Nothing allocates; the input is read in
// place and only up to its length (no terminator is looked for).
//
//   Parser p(Slice<const u8>{bytes, n});
//   Option<Ipv6Addr> a = p.read_ipv6_addr();     // p.is_eof(): the whole input was one
//   auto r = parser::from_str_socket_addr("[::1%3]:80"_s);    // scope id 3, port 80
#pragma once

#include "core/export.h"
#include "core/net/ip_addr.h"
#include "core/net/parser/addr_parse_error.h"
#include "core/net/socket_addr.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::net::parser {

class Parser {
 public:
  constexpr explicit Parser(Slice<const u8> input)
      : pos_(input.ptr), end_(input.ptr + input.len) {}

  bool is_eof() const { return pos_ == end_; }
  usize remaining() const { return usize(end_ - pos_); }

  // Digits of `radix` (10 or 16) into T (u8, u16 or u32). With a maximum, more digits than
  // that fail and the value must fit T at the end; without one, every digit is checked for
  // overflow of T. No digits fail; so does a leading '0' of a longer number unless
  // `allow_zero_prefix`.
  template <class T>
  Option<T> read_number(u32 radix, Option<u32> max_digits, bool allow_zero_prefix);

  Option<Ipv4Addr> read_ipv4_addr();
  Option<Ipv6Addr> read_ipv6_addr();
  Option<IpAddr> read_ip_addr();          // IPv4, or else IPv6
  Option<u16> read_port();                // ':' then the port
  Option<u32> read_scope_id();            // '%' then the scope id
  Option<SocketAddrV4> read_socket_addr_v4();
  Option<SocketAddrV6> read_socket_addr_v6();
  Option<SocketAddr> read_socket_addr();  // socket-v4, or else socket-v6

 private:
  struct Groups {
    usize count;
    bool ended_with_ipv4;
  };
  Groups read_groups(u16* groups, usize limit);
  bool read_given_char(u8 c);

  const u8* pos_;
  const u8* end_;
};

// The text forms: the same rules over the text's bytes.
QUON_EXPORT core::Result<Ipv4Addr, AddrParseError> from_str_ipv4_addr(Str s);
QUON_EXPORT core::Result<Ipv6Addr, AddrParseError> from_str_ipv6_addr(Str s);
QUON_EXPORT core::Result<IpAddr, AddrParseError> from_str_ip_addr(Str s);
QUON_EXPORT core::Result<SocketAddrV4, AddrParseError> from_str_socket_addr_v4(Str s);
QUON_EXPORT core::Result<SocketAddrV6, AddrParseError> from_str_socket_addr_v6(Str s);
QUON_EXPORT core::Result<SocketAddr, AddrParseError> from_str_socket_addr(Str s);

}  // namespace quon::core::net::parser
