// IP socket addresses to and from the kernel's records, and host-name lookup.
//
// `to_raw` gives a `sockaddr_in` (16 bytes, network-order port) or a `sockaddr_in6` (28
// bytes, with flow information and scope id). `from_raw` reads one back: a record shorter
// than its family's is a broken kernel contract (a panic), any other family the fixed
// error "invalid argument". `LookupHost` walks the `getaddrinfo` list, converting the
// IPv4 and IPv6 entries and skipping the rest, and frees the list when destroyed.
//
//   RawAddr raw = to_raw(addr);                      // then Socket::connect(raw)
//   io::Result<LookupHost> l = LookupHost::new_(host_bytes, 80);
//   while (auto a = l.value().next(); a.is_some()) use(*a);
#pragma once

#include "core/net/socket_addr.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::sys::net::connection::socket {

using core::net::SocketAddr;
using unix::RawAddr;

RawAddr to_raw(const SocketAddr& addr);
// Reads at most `room` bytes of the record whatever length the kernel reported.
std::io::Result<SocketAddr> from_raw(const RawAddr& raw, u32 room);

// Why a lookup failed: an OS error (a NUL in the name, EAI_SYSTEM's errno), or a resolver
// code whose text `lookup_error_text` gives; the caller makes the error of the latter.
struct LookupError {
  Option<std::io::Error> os;
  i32 code;
};

// The resolver's text for a failure code (static bytes, not necessarily UTF-8).
Slice<const u8> lookup_error_text(i32 code);

class LookupHost {
 public:
  // `getaddrinfo` for `host` (no service; stream sockets only, so each address comes once).
  static core::Result<LookupHost, LookupError> new_(Slice<const u8> host, u16 port);
  LookupHost(LookupHost&& o) noexcept : head_(o.head_), cur_(o.cur_), port_(o.port_) {
    o.head_ = nullptr;
    o.cur_ = nullptr;
  }
  LookupHost(const LookupHost&) = delete;
  LookupHost& operator=(const LookupHost&) = delete;
  LookupHost& operator=(LookupHost&&) = delete;
  ~LookupHost();

  // The next IPv4 or IPv6 entry with the port; nothing at the end of the list.
  Option<SocketAddr> next();

 private:
  LookupHost(void* head, u16 port) : head_(head), cur_(head), port_(port) {}
  void* head_;  // addrinfo*
  void* cur_;
  u16 port_;
};

}  // namespace quon::std::sys::net::connection::socket
