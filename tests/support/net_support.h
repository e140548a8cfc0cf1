// What the socket tests share: the error's text, loopback addresses, whether this machine
// has IPv6 loopback, and whether the process may make its own network namespace.
#pragma once

#include "support/test_sink.h"  // first: it names ::std unqualified

#include <string>

#include "core/net/ip_addr.h"
#include "core/net/socket_addr.h"
#include "std/io/error.h"

namespace quon_net_test {

inline ::std::string text(const quon::std::io::Error& e) {
  return quon_test::format_with(quon::std::io::error::display_error, e, quon_test::Opts{});
}

inline quon::core::net::SocketAddr loopback_v4(quon::u16 port = 0) {
  return quon::core::net::SocketAddr(
      quon::core::net::SocketAddrV4{quon::core::net::Ipv4Addr::LOCALHOST, port});
}
inline quon::core::net::SocketAddr loopback_v6(quon::u16 port = 0) {
  return quon::core::net::SocketAddr(
      quon::core::net::SocketAddrV6{quon::core::net::Ipv6Addr::LOCALHOST, port, 0, 0});
}

// True when a socket can be bound to [::1]:0 here (containers often have no IPv6).
bool have_ipv6_loopback();

// Runs `body` in a forked child inside a new user and network namespace (only a loopback
// interface, down). The child's exit code is returned; -1 when namespaces are refused
// here, so the caller skips.
int in_new_netns(int (*body)());

}  // namespace quon_net_test
