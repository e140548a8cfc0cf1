// The address of a Unix-domain socket: the kernel's record (the family, then a 108-byte
// path area) and the length in use, which says the kind: 2 bytes is unnamed; a first path
// byte other than NUL is a file-system path; a NUL first byte starts an abstract name
// (the bytes after it, NULs allowed, nothing in the file system).
//
// A length the kernel reports is trusted only as far as the record reaches: a path bound
// by other code with all 108 bytes and no NUL is reported one byte longer than the record,
// and reads as those 108 bytes. A path ends at its first NUL, so a path bound without the
// terminator reads back whole.
//
//   auto a = SocketAddr::from_pathname(Path::new_("/run/app.sock"_s));
//   auto b = SocketAddr::from_abstract_name(Slice<const u8>{name, n});
//   if (a.value().as_pathname().is_some()) ...;  // "/run/app.sock"
#pragma once

#include "core/fmt/traits.h"

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/path.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::addr {

using sys::net::connection::socket::unix::RawAddr;
using sys::net::connection::socket::unix::SOCKADDR_UN_LEN;
using sys::net::connection::socket::unix::SUN_PATH_LEN;

// The kernel's record, byte for byte.
struct SockaddrUn {
  u16 family;
  u8 path[SUN_PATH_LEN];
};
static_assert(sizeof(SockaddrUn) == SOCKADDR_UN_LEN && offsetof(SockaddrUn, path) == 2);

class QUON_EXPORT SocketAddr {
 public:
  // A path address: "paths must not contain interior null bytes" for a NUL anywhere,
  // "path must be shorter than SUN_LEN" for 108 bytes or more; the empty path is unnamed.
  static io::Result<SocketAddr> from_pathname(path::Path path);
  // An abstract name of at most 107 bytes (any bytes).
  static io::Result<SocketAddr> from_abstract_name(Slice<const u8> name);
  // What the kernel wrote into `raw` (its reported length included): 0 is unnamed; a
  // family other than Unix is "file descriptor did not correspond to a Unix socket".
  static io::Result<SocketAddr> from_raw(const RawAddr& raw);

  bool is_unnamed() const { return len_ <= 2; }
  Option<path::Path> as_pathname() const;
  Option<Slice<const u8>> as_abstract_name() const;

  const SockaddrUn& record() const { return addr_; }
  u32 len() const { return len_; }
  RawAddr to_raw() const;

  bool operator==(const SocketAddr& o) const;

 private:
  SocketAddr() : addr_{}, len_(2) {}
  SockaddrUn addr_;
  u32 len_;
};
static_assert(::std::is_trivially_copyable_v<SocketAddr>);

// The address for a path, by the rules of `from_pathname` (the record and its length).
QUON_EXPORT io::Result<SocketAddr> sockaddr_un(path::Path path);

// Debug: "(unnamed)", "\"name\" (abstract)" or the path's Debug then " (pathname)".
QUON_EXPORT core::fmt::Result debug_socket_addr(const void* a /* SocketAddr* */, core::fmt::Formatter* f);

}  // namespace quon::std::os::unix::net::addr

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::os::unix::net::addr::SocketAddr, &quon::std::os::unix::net::addr::debug_socket_addr)
