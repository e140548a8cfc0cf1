/*
 * Connects the socket layer, which deals in raw addresses, with the `SocketAddr` and
 * `SocketAncillary` types. Queries and receives pass a zeroed raw address with room for a full
 * Unix record, then convert what came back, so they can fail in the call itself or in the
 * conversion.
 */
#include "std/os/unix/net/common.h"

namespace quon::std::os::unix::net::common {

namespace sock = sys::net::connection::socket::unix;
using sock::RawAddr;

io::Result<SocketAddr> local_addr(const Socket& s) {
  RawAddr raw{};
  auto r = s.socket_addr(&raw, sock::SOCKADDR_UN_LEN);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return SocketAddr::from_raw(raw);
}

io::Result<SocketAddr> peer_addr(const Socket& s) {
  RawAddr raw{};
  auto r = s.peer_addr(&raw, sock::SOCKADDR_UN_LEN);
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return SocketAddr::from_raw(raw);
}

io::Result<ucred::UCred> peer_cred(const Socket& s) {
  auto c = s.peer_cred();
  if (c.is_err()) return Err(static_cast<io::Error&&>(c.err()));
  // Filled by position: uid, gid, then pid.
  return Ok(ucred::UCred{c.value().uid, c.value().gid, c.value().pid});
}

io::Result<Socket> new_socket(bool stream) {
  return Socket::new_(sock::Family::Unix, stream ? sock::Type::Stream : sock::Type::Datagram);
}

io::Result<usize> send_with_ancillary(const Socket& s, Slice<IoSlice> bufs, const SocketAddr* to,
                                      SocketAncillary& anc) {
  RawAddr raw{};
  if (to != nullptr) raw = to->to_raw();
  // The flag describes an earlier receive, so it is dropped before the send, even if that send
  // fails.
  anc.clear_truncated();
  // A send passes just the bytes in use, whereas a receive offers the whole buffer and so writes
  // over messages held before.
  return s.send_msg(bufs, to != nullptr ? &raw : nullptr, Slice<const u8>{anc.buffer().ptr, anc.len()});
}

io::Result<Received> recv_with_ancillary(const Socket& s, Slice<IoSliceMut> bufs, SocketAncillary& anc) {
  RawAddr raw{};
  auto r = s.recv_msg(bufs, &raw, sock::SOCKADDR_UN_LEN, anc.buffer());
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  // Recorded before the address is converted, so that descriptors already received can still be
  // reached through `anc` if the conversion fails. After a failed receive the old length and flag
  // remain.
  anc.set_received(r.value().control_len, r.value().control_truncated);
  auto a = SocketAddr::from_raw(raw);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  return Ok(Received{r.value().bytes, r.value().data_truncated, a.value()});
}

io::Result<Received> recv_from(const Socket& s, Slice<u8> buf, bool peek) {
  RawAddr raw{};
  auto n = s.recv_from(buf, peek, &raw, sock::SOCKADDR_UN_LEN);
  if (n.is_err()) return Err(static_cast<io::Error&&>(n.err()));
  auto a = SocketAddr::from_raw(raw);
  if (a.is_err()) return Err(static_cast<io::Error&&>(a.err()));
  // This receive reports a count alone, so `truncated` is false even for a datagram that was cut
  // to the buffer.
  return Ok(Received{n.value(), false, a.value()});
}

}  // namespace quon::std::os::unix::net::common
