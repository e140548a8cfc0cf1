// `UnixStream`: a connected Unix-domain stream socket (a reader and a writer), made by
// connecting to a path or an address, by a listener's accept, or as one end of a pair.
// Owns one close-on-exec socket. Sends pass MSG_NOSIGNAL; descriptors received with
// ancillary data are close-on-exec.
//
//   auto s = UnixStream::connect(Path::new_("/run/app.sock"_s));
//   auto p = UnixStream::pair();              // .value().a, .value().b
//   auto who = s.value().peer_cred();         // uid, gid, pid of the other end
#pragma once

#include "core/fmt/traits.h"

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/option.h"
#include "core/result.h"
#include "core/time.h"
#include "std/io/error.h"
#include "std/os/unix/net/addr.h"
#include "std/os/unix/net/ancillary.h"
#include "std/os/unix/net/ucred.h"
#include "std/path.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::stream {

using addr::SocketAddr;
using ancillary::SocketAncillary;
using core::time::Duration;
using sys::net::connection::socket::unix::IoSlice;
using sys::net::connection::socket::unix::IoSliceMut;
using sys::net::connection::socket::unix::Shutdown;
using sys::net::connection::socket::unix::Socket;

struct UnixStreamPair;

class QUON_EXPORT UnixStream {
 public:
  explicit UnixStream(Socket s) : inner_(static_cast<Socket&&>(s)) {}

  static io::Result<UnixStream> connect(path::Path path);
  static io::Result<UnixStream> connect_addr(const SocketAddr& addr);
  static io::Result<UnixStreamPair> pair();

  io::Result<UnixStream> try_clone() const;
  io::Result<SocketAddr> local_addr() const;
  io::Result<SocketAddr> peer_addr() const;
  io::Result<ucred::UCred> peer_cred() const;
  io::Result<Unit> set_read_timeout(Option<Duration> t) const;
  io::Result<Unit> set_write_timeout(Option<Duration> t) const;
  io::Result<Option<Duration>> read_timeout() const;
  io::Result<Option<Duration>> write_timeout() const;
  io::Result<Unit> set_nonblocking(bool on) const;
  io::Result<Unit> set_passcred(bool on) const;
  io::Result<bool> passcred() const;
  io::Result<Unit> set_mark(u32 mark) const;
  io::Result<Option<io::Error>> take_error() const;
  io::Result<Unit> shutdown(Shutdown how) const;
  io::Result<usize> peek(Slice<u8> buf) const;

  io::Result<usize> read(Slice<u8> buf) const;
  io::Result<Unit> read_buf(core::io::BorrowedCursor& cursor) const;
  io::Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  static constexpr bool is_read_vectored() { return true; }
  io::Result<usize> write(Slice<const u8> buf) const;
  io::Result<usize> write_vectored(Slice<IoSlice> bufs) const;
  static constexpr bool is_write_vectored() { return true; }
  io::Result<Unit> flush() const { return Ok(); }

  // `recvmsg` into the buffers, the control messages into `anc` (its `truncated` set when
  // the kernel dropped control data).
  io::Result<usize> recv_vectored_with_ancillary(Slice<IoSliceMut> bufs, SocketAncillary& anc) const;
  // `sendmsg` of the buffers with the messages in `anc` (none when it is empty).
  io::Result<usize> send_vectored_with_ancillary(Slice<IoSlice> bufs, SocketAncillary& anc) const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const Socket& as_inner() const { return inner_; }

 private:
  Socket inner_;
};

struct UnixStreamPair {
  UnixStream a;
  UnixStream b;
};

// Debug: UnixStream { fd: .., local: .., peer: .. }, the addresses when obtainable.
QUON_EXPORT core::fmt::Result debug_unix_stream(const void* s /* UnixStream* */, core::fmt::Formatter* f);

}  // namespace quon::std::os::unix::net::stream

namespace quon::std::os::unix::net {
using stream::UnixStream;
}  // namespace quon::std::os::unix::net

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::os::unix::net::stream::UnixStream, &quon::std::os::unix::net::stream::debug_unix_stream)
