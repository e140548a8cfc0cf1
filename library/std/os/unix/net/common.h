// What the three Unix-domain socket types share inside the library: their addresses from
// the kernel, and sending and receiving with ancillary data. Not part of the interface.
//
//   io::Result<SocketAddr> a = common::local_addr(sock);
//   io::Result<usize> n = common::send_with_ancillary(sock, bufs, nullptr, anc);
//   io::Result<common::Received> r = common::recv_with_ancillary(sock, bufs, anc);
#pragma once

#include "core/result.h"
#include "std/io/error.h"
#include "std/os/unix/net/addr.h"
#include "std/os/unix/net/ancillary.h"
#include "std/os/unix/net/ucred.h"
#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::common {

using addr::SocketAddr;
using ancillary::SocketAncillary;
using sys::net::connection::socket::unix::IoSlice;
using sys::net::connection::socket::unix::IoSliceMut;
using sys::net::connection::socket::unix::Socket;

struct Received {
  usize count;
  bool truncated;  // the datagram was longer than the buffers
  SocketAddr addr;
};

io::Result<SocketAddr> local_addr(const Socket& s);
io::Result<SocketAddr> peer_addr(const Socket& s);
io::Result<ucred::UCred> peer_cred(const Socket& s);
io::Result<Socket> new_socket(bool stream);
io::Result<usize> send_with_ancillary(const Socket& s, Slice<IoSlice> bufs, const SocketAddr* to,
                                      SocketAncillary& anc);
io::Result<Received> recv_with_ancillary(const Socket& s, Slice<IoSliceMut> bufs, SocketAncillary& anc);
// `recv_from` with a 110-byte address.
io::Result<Received> recv_from(const Socket& s, Slice<u8> buf, bool peek);


}  // namespace quon::std::os::unix::net::common
