/*
 * Makes the Linux socket calls behind `Socket` and turns each outcome into an `io::Result`. A
 * call's return value goes through `cvt`, or `cvt_r` where EINTR repeats it, and the small
 * templates below reduce that to a unit, a byte count or an option value. Options travel from an
 * `Opt` through `level_name` to `set_raw` or `get_raw`; timeouts go through `TimeoutRecord`.
 * Addresses pass as raw bytes with a length that the kernel reads or rewrites. The methods are
 * const because they change kernel state, not the descriptor held; `connect_timeout` also switches
 * the blocking mode on the way.
 */
#include "std/sys/net/connection/socket/unix.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

#include "std/io/error/const_error.h"
#include "std/sys/pal/unix/cvt.h"
#include "std/sys/pal/unix/time.h"

namespace quon::std::sys::net::connection::socket::unix {

using pal::unix::cvt;
using pal::unix::cvt_r;
using std::io::Error;
using std::io::Result;
namespace ce = std::io::error::const_error;

// The header spells these sizes and numbers out as plain constants; the asserts stop the build on
// a platform whose system headers disagree.
static_assert(sizeof(sockaddr_storage) == ADDR_STORAGE);
static_assert(sizeof(sockaddr_un) == SOCKADDR_UN_LEN && sizeof(sockaddr_un::sun_path) == SUN_PATH_LEN);
static_assert(AF_UNIX == FAMILY_UNIX && AF_INET == FAMILY_INET && AF_INET6 == FAMILY_INET6);
static_assert(SOL_SOCKET == SOL_SOCKET_LEVEL && SCM_RIGHTS == SCM_RIGHTS_TYPE &&
              SCM_CREDENTIALS == SCM_CREDENTIALS_TYPE && sizeof(cmsghdr) == CMSG_HEADER_LEN);
// Equal sizes alone would let two fields trade places, so the offsets are compared as well.
static_assert(sizeof(ucred) == sizeof(RawCred) && offsetof(ucred, pid) == offsetof(RawCred, pid) &&
              offsetof(ucred, uid) == offsetof(RawCred, uid) && offsetof(ucred, gid) == offsetof(RawCred, gid));
// The timeout record on this platform: 32-bit seconds and microseconds, 8 bytes.
static_assert(sizeof(timeval) == 8 && sizeof(timeval::tv_sec) == 4);
// `set_raw` and `get_raw` pass `sizeof` of these records to the kernel, so their layout is part of
// the call.
static_assert(sizeof(::linger) == 8 && sizeof(ip_mreq) == 8 && sizeof(ipv6_mreq) == 20);

namespace {

// Drops the success value and moves the error on, for calls whose result says only that they
// worked.
template <class T>
Result<Unit> unit(Result<T> r) {
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok();
}
// Expects a result from `cvt`, which has already turned -1 into an error, so the cast to unsigned
// never sees that failure value.
template <class T>
Result<usize> count(Result<T> r) {
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(usize(r.value()));
}
// A longer buffer is not an error: the call gets a shorter length, and the returned count tells
// the caller how far it went.
usize capped(usize n) { return n < fd::unix::READ_LIMIT ? n : fd::unix::READ_LIMIT; }
// Buffers beyond the limit are left out of the call, since the kernel refuses an oversized vector
// outright.
int iov_count(usize n) { return int(n < fd::unix::MAX_IOV ? n : fd::unix::MAX_IOV); }

const sockaddr* sa(const RawAddr& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }
sockaddr* sa(RawAddr* a) { return reinterpret_cast<sockaddr*>(a->bytes); }

// Whatever is neither Inet nor Inet6 falls through to the Unix domain, so a new `Family` value
// needs its own test here.
int family_of(Family f) { return f == Family::Inet ? AF_INET : f == Family::Inet6 ? AF_INET6 : AF_UNIX; }
int type_of(Type t) { return t == Type::Stream ? SOCK_STREAM : SOCK_DGRAM; }

struct LevelName {
  int level;
  int name;
};
// `set_opt` and `opt` share this table, so an option is written and read under the same pair. A
// new `Opt` needs a case here.
LevelName level_name(Opt o) {
  switch (o) {
    case Opt::ReuseAddr: return {SOL_SOCKET, SO_REUSEADDR};
    case Opt::Ttl: return {IPPROTO_IP, IP_TTL};
    case Opt::NoDelay: return {IPPROTO_TCP, TCP_NODELAY};
    case Opt::OnlyV6: return {IPPROTO_IPV6, IPV6_V6ONLY};
    case Opt::Broadcast: return {SOL_SOCKET, SO_BROADCAST};
    case Opt::MulticastTtlV4: return {IPPROTO_IP, IP_MULTICAST_TTL};
    case Opt::MulticastLoopV4: return {IPPROTO_IP, IP_MULTICAST_LOOP};
    case Opt::MulticastLoopV6: return {IPPROTO_IPV6, IPV6_MULTICAST_LOOP};
    case Opt::QuickAck: return {IPPROTO_TCP, TCP_QUICKACK};
    case Opt::DeferAccept: return {IPPROTO_TCP, TCP_DEFER_ACCEPT};
    case Opt::PassCred: return {SOL_SOCKET, SO_PASSCRED};
    case Opt::Mark: return {SOL_SOCKET, SO_MARK};
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return {SOL_SOCKET, SO_REUSEADDR};
}

// The length handed over is `sizeof v`, so T must be exactly the type the kernel expects for the
// option: `int`, `timeval`, `linger` or a membership record.
template <class T>
Result<Unit> set_raw(int fd, int level, int name, const T& v) {
  return unit(cvt(::setsockopt(fd, level, name, &v, socklen_t(sizeof v))));
}
template <class T>
Result<T> get_raw(int fd, int level, int name) {
  // Zeroed first, so bytes the kernel does not fill read as 0.
  T v{};
  socklen_t len = sizeof v;
  auto r = cvt(::getsockopt(fd, level, name, &v, &len));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(v);
}

// Milliseconds for `poll`: seconds x 1000 plus whole milliseconds, saturating; at least 1
// so that a sub-millisecond remainder still waits, at most the largest int.
int poll_millis(Duration d) {
  // The 999 leaves room for the largest millisecond part, so neither the product nor the sum can
  // wrap. 1.5 s gives 1 x 1000 + 500 = 1500.
  u64 ms = d.as_secs() > (~u64(0) - 999) / 1000 ? ~u64(0) : d.as_secs() * 1000 + d.subsec_millis();
  // 400 microseconds come to 0 here, and a zero wait would make the caller's loop spin until its
  // deadline.
  if (ms == 0) return 1;
  // A larger value could turn negative as an int, which `poll` takes as no limit. The cap is about
  // 24.8 days; `connect_timeout` then polls again for the rest.
  return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

}  // namespace

// The family is stored low byte first, as `RawAddr::family` reads it. The record starts zeroed, so
// what follows the copied path stays NUL, and `len` is stored as given.
RawAddr unix_raw_addr(Slice<const u8> path_area, u32 len) {
  RawAddr a{};
  a.bytes[0] = u8(FAMILY_UNIX);
  a.bytes[1] = 0;
  if (path_area.len != 0) __builtin_memcpy(a.bytes + 2, path_area.ptr, path_area.len);
  a.len = len;
  return a;
}

Result<Socket> Socket::new_(Family family, Type type) {
  // Close-on-exec is set by the creating call itself, leaving no gap in which another thread's
  // fork and exec could inherit the descriptor.
  auto r = cvt(::socket(family_of(family), type_of(type) | SOCK_CLOEXEC, 0));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(Socket(FileDesc::from_raw_fd(r.value())));
}

Result<SocketPair> Socket::new_pair(Type type) {
  int fds[2];
  auto r = cvt(::socketpair(AF_UNIX, type_of(type) | SOCK_CLOEXEC, 0, fds));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(SocketPair{Socket(FileDesc::from_raw_fd(fds[0])), Socket(FileDesc::from_raw_fd(fds[1]))});
}

Result<Unit> Socket::connect(const RawAddr& addr) const {
  return unit(cvt_r([&] { return ::connect(as_raw_fd(), sa(addr), socklen_t(addr.len)); }));
}

Result<Unit> Socket::connect_stream(const RawAddr& addr) const {
  auto r = connect(addr);
  // An interrupted connect goes on in the kernel, so the repeat may find it finished. An error
  // without an OS code reads as 0 and cannot match.
  if (r.is_err() && r.err().raw_os_error().unwrap_or(0) == EISCONN) return Ok();
  return r;
}

Result<Unit> Socket::connect_timeout(const RawAddr& addr, Duration timeout) const {
  auto nb = set_nonblocking(true);
  if (nb.is_err()) return nb;
  int rc = ::connect(as_raw_fd(), sa(addr), socklen_t(addr.len));
  // Saved at once, because the `set_nonblocking` call below may overwrite errno.
  int saved = errno;
  // Back to blocking whatever the connect said; a failure here is the answer.
  auto back = set_nonblocking(false);
  if (back.is_err()) return back;
  if (rc == 0) return Ok();
  // EINPROGRESS alone means the attempt is still running; any other code is the final answer.
  if (saved != EINPROGRESS) return Err(Error::from_raw_os_error(saved));
  // Tested only now, so a connect that finished or failed at once reports that result even with a
  // zero timeout.
  if (timeout.is_zero()) return Err(Error::from_static(&ce::ZERO_TIMEOUT));

  auto start = pal::unix::time::Timespec::now(pal::unix::time::MONOTONIC);
  for (;;) {
    auto now = pal::unix::time::Timespec::now(pal::unix::time::MONOTONIC);
    auto since = now.sub_timespec(start);
    // Should the clock reading come out before `start`, no time counts as elapsed.
    Duration elapsed = since.is_ok() ? since.value() : Duration{0, 0};
    if (!(elapsed < timeout)) return Err(Error::from_static(&ce::CONNECT_TIMED_OUT));
    // Worked out anew on each pass, so interruptions and early wake-ups do not extend the total
    // wait.
    Duration remaining = timeout.saturating_sub(elapsed);
    pollfd p{as_raw_fd(), POLLOUT, 0};
    int n = ::poll(&p, 1, poll_millis(remaining));
    if (n == -1) {
      Error e = Error::last_os_error();
      if (e.is_interrupted()) continue;
      return Err(static_cast<Error&&>(e));
    }
    // `poll` counts whole milliseconds and may stop short of the deadline; the test at the top of
    // the loop decides whether time is up.
    if (n == 0) continue;
    // A failed connect also wakes the poll, and its cause is held in SO_ERROR, which `take_error`
    // fetches.
    if ((p.revents & (POLLERR | POLLHUP)) != 0) {
      auto pending = take_error();
      if (pending.is_err()) return Err(static_cast<Error&&>(pending.err()));
      if (pending.value().is_some()) return Err(static_cast<Error&&>(*pending.value()));
      return Err(Error::from_static(&ce::NO_ERROR_AFTER_POLLHUP));
    }
    return Ok();
  }
}

Result<Unit> Socket::bind(const RawAddr& addr) const {
  return unit(cvt(::bind(as_raw_fd(), sa(addr), socklen_t(addr.len))));
}

Result<Unit> Socket::listen(i32 backlog) const { return unit(cvt(::listen(as_raw_fd(), backlog))); }

// `room` must not exceed the size of `peer->bytes`, as the kernel may write that much. `len`
// carries the room in and the address's full length out.
Result<Socket> Socket::accept(RawAddr* peer, u32 room) const {
  socklen_t len = room;
  auto r = cvt_r([&] { return ::accept4(as_raw_fd(), sa(peer), &len, SOCK_CLOEXEC); });
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  peer->len = len;
  return Ok(Socket(FileDesc::from_raw_fd(r.value())));
}

// With `peek` the data stays queued, and the next receive returns it again.
Result<usize> Socket::recv(Slice<u8> buf, bool peek) const {
  return count(cvt(::recv(as_raw_fd(), buf.ptr, capped(buf.len), peek ? MSG_PEEK : 0)));
}

Result<Unit> Socket::read_buf(core::io::BorrowedCursor& cursor) const {
  auto r = cvt(::recv(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity()), 0));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  // Advanced only after a successful read, by the count the kernel wrote, so a failure leaves the
  // cursor where it was.
  cursor.advance(usize(r.value()));
  return Ok();
}

Result<usize> Socket::send(Slice<const u8> buf) const {
  return count(cvt(::send(as_raw_fd(), buf.ptr, capped(buf.len), MSG_NOSIGNAL)));
}

Result<usize> Socket::recv_from(Slice<u8> buf, bool peek, RawAddr* from, u32 room) const {
  socklen_t len = room;
  auto r = cvt(::recvfrom(as_raw_fd(), buf.ptr, capped(buf.len), peek ? MSG_PEEK : 0, sa(from), &len));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  from->len = len;
  return Ok(usize(r.value()));
}

Result<usize> Socket::send_to(Slice<const u8> buf, const RawAddr& to) const {
  return count(cvt(::sendto(as_raw_fd(), buf.ptr, capped(buf.len), MSG_NOSIGNAL, sa(to), socklen_t(to.len))));
}

Result<usize> Socket::send_msg(Slice<IoSlice> bufs, const RawAddr* to, Slice<const u8> control) const {
  msghdr m{};
  // Without a destination the name stays null, which suits a connected socket.
  if (to != nullptr) {
    m.msg_name = const_cast<u8*>(to->bytes);
    m.msg_namelen = to->len;
  }
  // The cast relies on `IoSlice` having the layout of `iovec`; const is dropped only because
  // `msghdr` has no const fields, as sending does not write to the buffers.
  m.msg_iov = reinterpret_cast<iovec*>(const_cast<IoSlice*>(bufs.ptr));
  m.msg_iovlen = usize(iov_count(bufs.len));
  if (control.len != 0) {
    m.msg_control = const_cast<u8*>(control.ptr);
    m.msg_controllen = control.len;
  }
  return count(cvt(::sendmsg(as_raw_fd(), &m, MSG_NOSIGNAL)));
}

Result<MsgResult> Socket::recv_msg(Slice<IoSliceMut> bufs, RawAddr* from, u32 room, Slice<u8> control) const {
  msghdr m{};
  m.msg_name = from->bytes;
  m.msg_namelen = room;
  m.msg_iov = reinterpret_cast<iovec*>(bufs.ptr);
  m.msg_iovlen = usize(iov_count(bufs.len));
  if (control.len != 0) {
    m.msg_control = control.ptr;
    m.msg_controllen = control.len;
  }
  // Descriptors arriving in control messages are made close-on-exec on receipt, like those this
  // file creates.
  auto r = cvt(::recvmsg(as_raw_fd(), &m, MSG_CMSG_CLOEXEC));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  from->len = m.msg_namelen;
  // The kernel never reports more control bytes than it was offered; clamp all the same.
  usize clen = m.msg_controllen < control.len ? m.msg_controllen : control.len;
  return Ok(MsgResult{usize(r.value()), clen, (m.msg_flags & MSG_CTRUNC) != 0, (m.msg_flags & MSG_TRUNC) != 0});
}

Result<Unit> Socket::socket_addr(RawAddr* out, u32 room) const {
  socklen_t len = room;
  auto r = cvt(::getsockname(as_raw_fd(), sa(out), &len));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  out->len = len;
  return Ok();
}

Result<Unit> Socket::peer_addr(RawAddr* out, u32 room) const {
  socklen_t len = room;
  auto r = cvt(::getpeername(as_raw_fd(), sa(out), &len));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  out->len = len;
  return Ok();
}

Result<Unit> Socket::shutdown(Shutdown how) const {
  int h = how == Shutdown::Read ? SHUT_RD : how == Shutdown::Write ? SHUT_WR : SHUT_RDWR;
  return unit(cvt(::shutdown(as_raw_fd(), h)));
}

Result<Socket> Socket::try_clone() const {
  auto c = fd_.try_clone();
  if (c.is_err()) return Err(static_cast<Error&&>(c.err()));
  return Ok(Socket(static_cast<FileDesc&&>(c.value())));
}

// Reading SO_ERROR also clears it, so a second call finds nothing unless a new error has come in.
// The outer error means the query failed; the inner one is the socket's own.
Result<Option<Error>> Socket::take_error() const {
  auto r = get_raw<int>(as_raw_fd(), SOL_SOCKET, SO_ERROR);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  if (r.value() == 0) return Ok(Option<Error>(None));
  return Ok(Option<Error>(Error::from_raw_os_error(r.value())));
}

Result<Unit> Socket::set_opt(Opt o, i32 value) const {
  LevelName ln = level_name(o);
  return set_raw<int>(as_raw_fd(), ln.level, ln.name, value);
}

Result<i32> Socket::opt(Opt o) const {
  LevelName ln = level_name(o);
  return get_raw<int>(as_raw_fd(), ln.level, ln.name);
}

Result<TimeoutRecord> timeout_record(Option<Duration> timeout) {
  TimeoutRecord r{0, 0};
  if (!timeout.is_some()) return Ok(r);
  Duration d = *timeout;
  // An all-zero record tells the kernel to wait without limit, the opposite of a zero wait, so it
  // is refused.
  if (d.is_zero()) return Err(Error::from_static(&ce::ZERO_TIMEOUT));
  r.secs = d.as_secs() > 0x7fffffff ? 0x7fffffff : i32(d.as_secs());
  r.micros = i32(d.subsec_micros());
  // 500 ns leaves both fields 0, which would switch the timeout off; 1 microsecond keeps it on.
  if (r.secs == 0 && r.micros == 0) r.micros = 1;
  return Ok(r);
}

Option<Duration> timeout_of_record(TimeoutRecord r) {
  if (r.secs == 0 && r.micros == 0) return None;
  // Microseconds become nanoseconds: {1, 500000} gives 1 s and 500000000 ns. The largest part,
  // 999999, still fits in 32 bits after the multiplication.
  return Duration::new_(u64(u32(r.secs)), u32(r.micros) * 1000);
}

Result<Unit> Socket::set_timeout(Option<Duration> timeout, Direction dir) const {
  auto rec = timeout_record(timeout);
  if (rec.is_err()) return Err(static_cast<Error&&>(rec.err()));
  timeval tv{rec.value().secs, rec.value().micros};
  return set_raw(as_raw_fd(), SOL_SOCKET, dir == Direction::Read ? SO_RCVTIMEO : SO_SNDTIMEO, tv);
}

Result<Option<Duration>> Socket::timeout(Direction dir) const {
  auto r = get_raw<timeval>(as_raw_fd(), SOL_SOCKET, dir == Direction::Read ? SO_RCVTIMEO : SO_SNDTIMEO);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(timeout_of_record(TimeoutRecord{i32(r.value().tv_sec), i32(r.value().tv_usec)}));
}

Result<Unit> Socket::set_linger(Option<Duration> l) const {
  ::linger v{0, 0};
  if (l.is_some()) {
    v.l_onoff = 1;
    // Only whole seconds count: 1.9 s becomes 1, and 500 ms becomes 0 with lingering still on,
    // which for TCP makes close reset the connection.
    v.l_linger = int(u32((*l).as_secs()));
  }
  return set_raw(as_raw_fd(), SOL_SOCKET, SO_LINGER, v);
}

Result<Option<Duration>> Socket::linger() const {
  auto r = get_raw<::linger>(as_raw_fd(), SOL_SOCKET, SO_LINGER);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  // The on/off field decides, not the seconds, so lingering for 0 seconds is told apart from no
  // lingering.
  if (r.value().l_onoff == 0) return Ok(Option<Duration>(None));
  return Ok(Option<Duration>(Duration::from_secs(u64(u32(r.value().l_linger)))));
}

Result<Unit> Socket::multicast_v4(bool join, core::net::Ipv4Addr group, core::net::Ipv4Addr iface) const {
  ip_mreq m{};
  // The octets are already in network order, so they are copied without swapping.
  __builtin_memcpy(&m.imr_multiaddr, group.octets, 4);
  __builtin_memcpy(&m.imr_interface, iface.octets, 4);
  return set_raw(as_raw_fd(), IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, m);
}

Result<Unit> Socket::multicast_v6(bool join, core::net::Ipv6Addr group, u32 iface) const {
  ipv6_mreq m{};
  __builtin_memcpy(&m.ipv6mr_multiaddr, group.octets, 16);
  // The interface is chosen by index here, not by address as in `multicast_v4`; 0 leaves the
  // choice to the kernel.
  m.ipv6mr_interface = iface;
  return set_raw(as_raw_fd(), IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, m);
}

Result<RawCred> Socket::peer_cred() const {
  ucred c;
  // The ids start as 0xffffffff, not as 0, which would be root's.
  __builtin_memset(&c, 0xff, sizeof c);
  socklen_t len = sizeof c;
  int r = ::getsockopt(as_raw_fd(), SOL_SOCKET, SO_PEERCRED, &c, &len);
  if (r == -1 || len != sizeof c) return Err(Error::last_os_error());
  return Ok(RawCred{c.pid, c.uid, c.gid});
}

std::io::Result<bool> Socket::opt_flag(Opt o) const {
  std::io::Result<i32> r = opt(o);
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(r.value() != 0);
}

// A plain cast, so a negative option value comes out large: -1 reads as 4294967295.
std::io::Result<u32> Socket::opt_u32(Opt o) const {
  std::io::Result<i32> r = opt(o);
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(u32(r.value()));
}

}  // namespace quon::std::sys::net::connection::socket::unix
