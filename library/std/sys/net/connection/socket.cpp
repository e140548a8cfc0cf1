/*
 * Converts socket addresses to and from the C library's records and resolves host names.
 * `LookupHost::new_` runs `getaddrinfo` and keeps its linked list, `next` walks that list and
 * yields the IPv4 and IPv6 entries with the requested port, and the destructor frees it. Records
 * read back from the system and lookup entries share one decoder, `from_record`.
 */
#include "std/sys/net/connection/socket.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/io/error/const_error.h"
#include "std/sys/internal/small_c_string.h"

namespace quon::std::sys::net::connection::socket {

using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::SocketAddrV4;
using core::net::SocketAddrV6;
using std::io::Error;
using std::io::Result;

static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);

namespace {
// Swapping is its own inverse, so this serves both directions on a little-endian target: port 80
// (0x0050) becomes 0x5000 and back.
u16 be16(u16 v) { return __builtin_bswap16(v); }

[[gnu::cold, gnu::noinline]] void short_record(bool v6) {
  if (v6) core::panicking::panic("assertion failed: len >= size_of::<c::sockaddr_in6>()"_s, QUON_HERE);
  core::panicking::panic("assertion failed: len >= size_of::<c::sockaddr_in>()"_s, QUON_HERE);
}

// Picks the layout by the leading family field, so `rec` must hold at least two bytes. Records are
// copied out with memcpy, which needs no alignment of `rec`. A length too short for its family
// panics, while another family is an ordinary error.
Result<SocketAddr> from_record(const void* rec, u32 len) {
  u16 family;
  __builtin_memcpy(&family, rec, 2);
  if (family == AF_INET) {
    if (len < sizeof(sockaddr_in)) short_record(false);
    sockaddr_in in;
    __builtin_memcpy(&in, rec, sizeof in);
    Ipv4Addr ip;
    __builtin_memcpy(ip.octets, &in.sin_addr, 4);
    return Ok(SocketAddr(SocketAddrV4{ip, be16(in.sin_port)}));
  }
  if (family == AF_INET6) {
    if (len < sizeof(sockaddr_in6)) short_record(true);
    sockaddr_in6 in;
    __builtin_memcpy(&in, rec, sizeof in);
    Ipv6Addr ip;
    __builtin_memcpy(ip.octets, &in.sin6_addr, 16);
    return Ok(SocketAddr(SocketAddrV6{ip, be16(in.sin6_port), in.sin6_flowinfo, in.sin6_scope_id}));
  }
  return Err(Error::from_static(&std::io::error::const_error::INVALID_ARGUMENT));
}

}  // namespace

RawAddr to_raw(const SocketAddr& addr) {
  RawAddr raw{};
  if (addr.is_ipv4()) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = be16(addr.v4().port);
    __builtin_memcpy(&in.sin_addr, addr.v4().ip.octets, 4);
    __builtin_memcpy(raw.bytes, &in, sizeof in);
    raw.len = sizeof in;
  } else {
    sockaddr_in6 in{};
    in.sin6_family = AF_INET6;
    in.sin6_port = be16(addr.v6().port);
    // Flow info is stored unswapped, as `from_record` reads it, so it survives a round trip.
    in.sin6_flowinfo = addr.v6().flowinfo;
    in.sin6_scope_id = addr.v6().scope_id;
    __builtin_memcpy(&in.sin6_addr, addr.v6().ip.octets, 16);
    __builtin_memcpy(raw.bytes, &in, sizeof in);
    raw.len = sizeof in;
  }
  return raw;
}

Result<SocketAddr> from_raw(const RawAddr& raw, u32 room) { return from_record(raw.bytes, raw.used(room)); }

Slice<const u8> lookup_error_text(i32 code) {
  const char* text = ::gai_strerror(code);
  return Slice<const u8>{reinterpret_cast<const u8*>(text), ::strlen(text)};
}

core::Result<LookupHost, LookupError> LookupHost::new_(Slice<const u8> host, u16 port) {
  // The library needs a C library newer than the versions that had to be told to re-read
  // the resolver configuration after a failure, so a failed lookup only reports.
  addrinfo* res = nullptr;
  int rc = 0;
  auto called = internal::small_c_string::run_with_cstr(host, [&](const char* c) -> Result<Unit> {
    addrinfo hints{};
    // Without a socket type, `getaddrinfo` may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    rc = ::getaddrinfo(c, nullptr, &hints, &res);
    // errno is captured inside the operation, before freeing a heap copy of the name could change
    // it.
    if (rc == EAI_SYSTEM) return Err(Error::last_os_error());
    return Ok();
  });
  if (called.is_err()) return Err(LookupError{Option<Error>(static_cast<Error&&>(called.err())), 0});
  // Other resolver codes are no OS errors, so they travel as the bare `rc`, which
  // `lookup_error_text` can describe.
  if (rc != 0) return Err(LookupError{Option<Error>(None), rc});
  return Ok(LookupHost(res, port));
}

LookupHost::~LookupHost() {
  // Frees from the head, since `next` moves `cur_` along the list.
  if (head_ != nullptr) ::freeaddrinfo(static_cast<addrinfo*>(head_));
}

Option<SocketAddr> LookupHost::next() {
  while (cur_ != nullptr) {
    addrinfo* ai = static_cast<addrinfo*>(cur_);
    // Steps on before the checks, so a skipped entry cannot be visited again.
    cur_ = ai->ai_next;
    if (ai->ai_addr == nullptr) continue;
    int family = ai->ai_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    auto a = from_record(ai->ai_addr, ai->ai_addrlen);
    if (a.is_err()) continue;
    SocketAddr s = a.value();
    // The lookup was given no service, so the record's own port is replaced by `port_`.
    if (s.is_ipv4()) return SocketAddr(SocketAddrV4{s.v4().ip, port_});
    return SocketAddr(SocketAddrV6{s.v6().ip, port_, s.v6().flowinfo, s.v6().scope_id});
  }
  return None;
}

}  // namespace quon::std::sys::net::connection::socket
