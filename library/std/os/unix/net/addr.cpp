/*
 * Builds Unix-domain addresses from a path, an abstract name or the bytes the kernel reported, and
 * reads them back by kind. Construction starts from a zeroed record of length 2 and sets the
 * family, so `len_` bounds what the readers, the comparison and `to_raw` look at. The kind is not
 * stored: it is derived from `len_` and the first path byte.
 */
#include "std/os/unix/net/addr.h"

#include "core/bstr.h"
#include "core/panicking.h"
#include "std/io/error/const_error.h"

namespace quon::std::os::unix::net::addr {

namespace ce = io::error::const_error;
namespace sock = sys::net::connection::socket::unix;

io::Result<SocketAddr> sockaddr_un(path::Path path) { return SocketAddr::from_pathname(path); }

io::Result<SocketAddr> SocketAddr::from_pathname(path::Path path) {
  Slice<const u8> b = path.as_bytes();
  if (b.len != 0 && __builtin_memchr(b.ptr, 0, b.len) != nullptr) {
    return Err(io::Error::from_static(&ce::NUL_IN_SOCKET_PATH));
  }
  // At most 107 bytes pass, which leaves the last byte of the zeroed path area as the terminating
  // NUL.
  if (b.len >= SUN_PATH_LEN) return Err(io::Error::from_static(&ce::SOCKET_PATH_TOO_LONG));
  SocketAddr a;
  a.addr_.family = sock::FAMILY_UNIX;
  if (b.len != 0) __builtin_memcpy(a.addr_.path, b.ptr, b.len);
  // Family, path and NUL: "/run/app.sock" gives 2 + 13 + 1 = 16. An empty path counts no NUL and
  // stays at 2, which is unnamed.
  a.len_ = u32(2 + b.len + (b.len != 0 ? 1 : 0));
  return Ok(a);
}

io::Result<SocketAddr> SocketAddr::from_abstract_name(Slice<const u8> name) {
  if (name.len >= SUN_PATH_LEN) return Err(io::Error::from_static(&ce::SOCKET_PATH_TOO_LONG));
  SocketAddr a;
  a.addr_.family = sock::FAMILY_UNIX;
  // Byte 0 stays NUL from the zeroed record and marks the name as abstract; the length counts it,
  // but no terminator.
  if (name.len != 0) __builtin_memcpy(a.addr_.path + 1, name.ptr, name.len);
  a.len_ = u32(2 + 1 + name.len);
  return Ok(a);
}

io::Result<SocketAddr> SocketAddr::from_raw(const RawAddr& raw) {
  SocketAddr a;
  a.addr_.family = sock::FAMILY_UNIX;
  // Linux reports 0 for the peer of an unbound datagram socket: unnamed.
  if (raw.len == 0) return Ok(a);
  if (raw.len < 2 || raw.family() != sock::FAMILY_UNIX) return Err(io::Error::from_static(&ce::NOT_UNIX_SOCKET));
  u32 used = raw.used(SOCKADDR_UN_LEN);
  __builtin_memcpy(a.addr_.path, raw.bytes + 2, used - 2);
  a.len_ = used;
  return Ok(a);
}

Option<path::Path> SocketAddr::as_pathname() const {
  if (is_unnamed() || addr_.path[0] == 0) return None;
  // With `len_` 16 the area is 14 and the NUL at index 13 ends the path; with 15, bound without a
  // NUL, all 13 bytes are the path.
  usize area = len_ - 2;
  const void* nul = __builtin_memchr(addr_.path, 0, area);
  usize n = nul != nullptr ? usize(static_cast<const u8*>(nul) - addr_.path) : area;
  return path::Path::from_bytes(Slice<const u8>{addr_.path, n});
}

Option<Slice<const u8>> SocketAddr::as_abstract_name() const {
  if (is_unnamed() || addr_.path[0] != 0) return None;
  return Slice<const u8>{addr_.path + 1, len_ - 3};
}

RawAddr SocketAddr::to_raw() const { return sock::unix_raw_addr(Slice<const u8>{addr_.path, len_ - 2}, len_); }

// Equal lengths come first, so that one size fits both records; the family is the same in each
// address.
bool SocketAddr::operator==(const SocketAddr& o) const {
  return len_ == o.len_ && __builtin_memcmp(addr_.path, o.addr_.path, len_ - 2) == 0;
}

core::fmt::Result debug_socket_addr(const void* p, core::fmt::Formatter* f) {
  const SocketAddr* a = static_cast<const SocketAddr*>(p);
  if (a->is_unnamed()) return f->write_str("(unnamed)"_s);
  Option<Slice<const u8>> abstract = a->as_abstract_name();
  if (abstract.is_some()) {
    core::bstr::ByteStr b{*abstract};
    if (core::bstr::debug_byte_str(&b, f) != core::fmt::Result::Ok) return core::fmt::Result::Err;
    return f->write_str(" (abstract)"_s);
  }
  // Neither unnamed nor abstract leaves just a path, so the option holds a value here.
  path::Path path = *a->as_pathname();
  if (path::debug_path(&path, f) != core::fmt::Result::Ok) return core::fmt::Result::Err;
  return f->write_str(" (pathname)"_s);
}

}  // namespace quon::std::os::unix::net::addr
