// `Socket`: one owned socket descriptor, created close-on-exec, and every socket call the
// network types make, each a wrapper of a few lines. Addresses travel as `RawAddr`, the
// kernel's own record bytes and their length, so IP and Unix-domain sockets share every
// call; `socket.h` converts IP socket addresses to and from it.
//
// Conventions: connects and accepts repeat on EINTR, reads and writes do not; sends pass
// MSG_NOSIGNAL, so a broken connection is the EPIPE error, never a signal; a received
// address length is clamped to the record by whoever reads it (`RawAddr::used`).
//
//   io::Result<Socket> s = Socket::new_(Family::Inet, Type::Stream);
//   s.value().connect(raw);   s.value().send(bytes);
//   io::Result<Unit> t = s.value().set_timeout(Some(Duration::from_secs(1)), Direction::Read);
#pragma once

#include "core/io/borrowed_buf.h"
#include "core/net/ip_addr.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/time.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fd/unix.h"

namespace quon::std::sys::net::connection::socket::unix {

using core::time::Duration;
using fd::unix::FileDesc;
using fd::unix::IoSlice;
using fd::unix::IoSliceMut;

// Room for any address the kernel hands back (the socket-address storage record).
inline constexpr usize ADDR_STORAGE = 128;
// The Unix-domain record: the 16-bit family, then the path area.
inline constexpr usize SUN_PATH_LEN = 108;
inline constexpr usize SOCKADDR_UN_LEN = 2 + SUN_PATH_LEN;
inline constexpr u16 FAMILY_UNIX = 1;
inline constexpr u16 FAMILY_INET = 2;
inline constexpr u16 FAMILY_INET6 = 10;

// Control messages: level and types of the socket level, the 12-byte header.
inline constexpr i32 SOL_SOCKET_LEVEL = 1;
inline constexpr i32 SCM_RIGHTS_TYPE = 1;
inline constexpr i32 SCM_CREDENTIALS_TYPE = 2;
inline constexpr usize CMSG_HEADER_LEN = 12;

// A kernel address record as bytes and the length in use. `len` is what the kernel
// reported, which may exceed the room given (it reports the full length of a longer
// name); `used()` is the part actually written.
struct RawAddr {
  alignas(4) u8 bytes[ADDR_STORAGE];
  u32 len;

  u16 family() const { return u16(bytes[0] | (bytes[1] << 8)); }
  u32 used(usize room) const { return len < room ? len : u32(room); }
};
static_assert(sizeof(RawAddr) == ADDR_STORAGE + 4);

enum class Family : u8 { Inet, Inet6, Unix };
enum class Type : u8 { Stream, Datagram };
enum class Shutdown : u8 { Read = 0, Write = 1, Both = 2 };
enum class Direction : u8 { Read, Write };

// The integer and boolean options, each one (level, name) pair.
enum class Opt : u8 {
  ReuseAddr,
  Ttl,
  NoDelay,
  OnlyV6,
  Broadcast,
  MulticastTtlV4,
  MulticastLoopV4,
  MulticastLoopV6,
  QuickAck,
  DeferAccept,
  PassCred,
  Mark,
};

// The kernel's credentials record (pid, uid, gid), 12 bytes.
struct RawCred {
  i32 pid;
  u32 uid;
  u32 gid;
};
static_assert(sizeof(RawCred) == 12);

struct SocketPair;

// The kernel's timeout record on this platform: 32-bit seconds, 32-bit microseconds.
struct TimeoutRecord {
  i32 secs;
  i32 micros;
};
static_assert(sizeof(TimeoutRecord) == 8);

// Nothing is the zero record; a zero duration is the fixed error "cannot set a 0 duration
// timeout"; seconds saturate at 2147483647; a duration under a microsecond keeps 1.
std::io::Result<TimeoutRecord> timeout_record(Option<Duration> timeout);
// The zero record is nothing.
Option<Duration> timeout_of_record(TimeoutRecord r);

// The result of a `recvmsg`: bytes read, control bytes written, the returned flags.
struct MsgResult {
  usize bytes;
  usize control_len;
  bool control_truncated;
  bool data_truncated;
};

class Socket {
 public:
  explicit Socket(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}

  static std::io::Result<Socket> new_(Family family, Type type);
  static std::io::Result<SocketPair> new_pair(Type type);

  i32 as_raw_fd() const { return fd_.as_raw_fd(); }
  const FileDesc& as_inner() const { return fd_; }
  i32 into_raw_fd() { return fd_.into_raw_fd(); }

  // `connect`, repeated on EINTR; the error is the kernel's, unchanged.
  std::io::Result<Unit> connect(const RawAddr& addr) const;
  // The same for a stream: EISCONN (a repeated connect finding the connection made)
  // counts as success.
  std::io::Result<Unit> connect_stream(const RawAddr& addr) const;
  // Non-blocking `connect`, then `poll` until the deadline; see socket.cpp for the steps.
  std::io::Result<Unit> connect_timeout(const RawAddr& addr, Duration timeout) const;
  std::io::Result<Unit> bind(const RawAddr& addr) const;
  std::io::Result<Unit> listen(i32 backlog) const;
  // `accept4` with SOCK_CLOEXEC into `peer` (room `room` bytes), repeated on EINTR.
  std::io::Result<Socket> accept(RawAddr* peer, u32 room) const;

  std::io::Result<usize> recv(Slice<u8> buf, bool peek) const;
  std::io::Result<Unit> read_buf(core::io::BorrowedCursor& cursor) const;
  std::io::Result<usize> read_vectored(Slice<IoSliceMut> bufs) const { return fd_.read_vectored(bufs); }
  std::io::Result<usize> send(Slice<const u8> buf) const;
  std::io::Result<usize> write_vectored(Slice<IoSlice> bufs) const { return fd_.write_vectored(bufs); }
  std::io::Result<usize> recv_from(Slice<u8> buf, bool peek, RawAddr* from, u32 room) const;
  std::io::Result<usize> send_to(Slice<const u8> buf, const RawAddr& to) const;
  // `sendmsg` with flags 0: the buffers, an optional destination, the control bytes (none
  // when empty).
  std::io::Result<usize> send_msg(Slice<IoSlice> bufs, const RawAddr* to, Slice<const u8> control) const;
  // `recvmsg` with MSG_CMSG_CLOEXEC: the buffers, the sender into `from` (room `room`),
  // the whole control area offered.
  std::io::Result<MsgResult> recv_msg(Slice<IoSliceMut> bufs, RawAddr* from, u32 room, Slice<u8> control) const;

  std::io::Result<Unit> socket_addr(RawAddr* out, u32 room) const;
  std::io::Result<Unit> peer_addr(RawAddr* out, u32 room) const;
  std::io::Result<Unit> shutdown(Shutdown how) const;
  std::io::Result<Socket> try_clone() const;
  std::io::Result<Unit> set_nonblocking(bool on) const { return fd_.set_nonblocking(on); }
  // The pending error (SO_ERROR): nothing when it is 0.
  std::io::Result<Option<std::io::Error>> take_error() const;

  std::io::Result<Unit> set_opt(Opt opt, i32 value) const;
  std::io::Result<i32> opt(Opt opt) const;
  // An option read as a flag (non-zero) or as an unsigned count.
  std::io::Result<bool> opt_flag(Opt o) const;
  std::io::Result<u32> opt_u32(Opt o) const;
  // SO_RCVTIMEO / SO_SNDTIMEO with the 8-byte record (32-bit seconds, 32-bit microseconds).
  std::io::Result<Unit> set_timeout(Option<Duration> timeout, Direction dir) const;
  std::io::Result<Option<Duration>> timeout(Direction dir) const;
  std::io::Result<Unit> set_linger(Option<Duration> linger) const;
  std::io::Result<Option<Duration>> linger() const;
  std::io::Result<Unit> multicast_v4(bool join, core::net::Ipv4Addr group, core::net::Ipv4Addr iface) const;
  std::io::Result<Unit> multicast_v6(bool join, core::net::Ipv6Addr group, u32 iface) const;
  std::io::Result<RawCred> peer_cred() const;

 private:
  FileDesc fd_;
};
static_assert(sizeof(Socket) == 4);

struct SocketPair {
  Socket a;
  Socket b;
};

// Builds a `RawAddr` of the Unix-domain family: `path` copied into the path area and the
// length 2 + `len`. The caller has checked the sizes.
RawAddr unix_raw_addr(Slice<const u8> path_area, u32 len);

}  // namespace quon::std::sys::net::connection::socket::unix
