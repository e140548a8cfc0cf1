// Unix-domain sockets: the three address kinds and their size limits, path and abstract
// round trips, a 108-byte path bound by other code, datagrams from unbound senders, peer
// credentials, descriptors and credentials passed as ancillary data (close-on-exec on
// arrival, truncated control data, buffers one byte too small), and the walk over control
// bytes that did not come from this library.
#include "support/net_support.h"  // first: it names ::std unqualified

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "std/io/read.h"
#include "std/io/write.h"
#include "std/os/unix/net/addr.h"
#include "std/os/unix/net/ancillary.h"
#include "std/os/unix/net/datagram.h"
#include "std/os/unix/net/listener.h"
#include "std/os/unix/net/stream.h"
#include "std/sys/fd/unix.h"

namespace {

using namespace quon;
namespace io = quon::std::io;
using quon::std::os::unix::net::UnixDatagram;
using quon::std::os::unix::net::UnixListener;
using quon::std::os::unix::net::UnixStream;
using quon::std::os::unix::net::addr::SocketAddr;
using quon::std::os::unix::net::ancillary::AncillaryData;
using quon::std::os::unix::net::ancillary::Messages;
using quon::std::os::unix::net::ancillary::SocketAncillary;
using quon::std::os::unix::net::ancillary::SocketCred;
using quon::std::path::Path;
using quon::std::sys::fd::unix::FileDesc;
using quon::std::sys::fd::unix::IoSlice;
using quon::std::sys::fd::unix::IoSliceMut;
using quon::std::sys::net::connection::socket::unix::Socket;
using quon_net_test::text;

// The length comes from size(), not from a terminator, so a zero byte inside the string reaches
// the library; the "/a\0b" case below depends on that.
Path path_of(const ::std::string& s) { return Path::from_bytes(Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}); }
::std::string str(Slice<const u8> b) { return ::std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
// Reads the descriptor's own flags with F_GETFD. Close-on-exec belongs to a descriptor, not to the
// open file behind it, so two descriptors for one file can differ here.
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
::std::string debug(const SocketAddr& a) {
  return quon_test::format_with(quon::std::os::unix::net::addr::debug_socket_addr, a, quon_test::Opts{});
}

// A fresh directory under /tmp (short, so that paths near the record's size fit).
struct TempDir {
  ::std::string path;
  // mkdtemp replaces the X characters in place, so t holds the real name afterwards. On failure
  // path stays empty, which the tests assert against and the destructor checks.
  TempDir() {
    char t[] = "/tmp/qsXXXXXX";
    if (::mkdtemp(t) != nullptr) path = t;
  }
  // Closing a bound Unix socket leaves its file behind, so the whole directory is removed. The
  // empty check keeps rm from running when no directory was made.
  ~TempDir() {
    if (!path.empty()) (void)!::system(("rm -rf '" + path + "'").c_str());
  }
  // A name inside that makes the whole path exactly `n` bytes.
  ::std::string sized(usize n) const { return path + "/" + ::std::string(n - path.size() - 1, 'p'); }
};

TEST(UnixAddr, KindsAndLimits) {
  struct Case {
    ::std::string path;
    const char* error;  // null: accepted
    // Expected address length, counting the two-byte family field; rejected cases leave it at 0
    // and it is never compared.
    quon::u32 len;
  };
  TempDir d;
  // A pathname's length is 2 for the family, plus the path, plus 1 for the terminator: "/x" gives
  // 2 + 2 + 1 = 5, and 107 bytes give 110, the full record. At 108 bytes the terminator no longer
  // fits. The explicit size 4 on the last path keeps the bytes after its zero, which a plain
  // literal would lose.
  const Case cases[] = {
      {"", nullptr, 2},
      {"/x", nullptr, 5},
      {d.sized(107), nullptr, 110},
      {d.sized(108), "path must be shorter than SUN_LEN", 0},
      {::std::string("/a\0b", 4), "paths must not contain interior null bytes", 0},
  };
  for (const Case& c : cases) {
    auto a = SocketAddr::from_pathname(path_of(c.path));
    if (c.error != nullptr) {
      ASSERT_TRUE(a.is_err()) << c.path.size();
      EXPECT_EQ(a.err().kind(), io::ErrorKind::InvalidInput);
      EXPECT_EQ(text(a.err()), c.error);
      continue;
    }
    ASSERT_TRUE(a.is_ok()) << c.path.size();
    EXPECT_EQ(a.value().len(), c.len);
    EXPECT_EQ(a.value().is_unnamed(), c.path.empty());
    // Empty means unnamed, so as_pathname() must return nothing there and not an empty path.
    EXPECT_EQ(a.value().as_pathname().is_some(), !c.path.empty());
    if (!c.path.empty()) {
      EXPECT_EQ(str(a.value().as_pathname()->as_bytes()), c.path);
    }
    EXPECT_FALSE(a.value().as_abstract_name().is_some());
  }
  EXPECT_EQ(debug(SocketAddr::from_pathname(path_of("")).value()), "(unnamed)");
  EXPECT_EQ(debug(SocketAddr::from_pathname(path_of("/x")).value()), "\"/x\" (pathname)");

  const u8 name[] = {'a', 0, 'b'};
  // An abstract name is marked by a zero byte in front and ends where the length says, so the
  // length is 2 + 1 + 3 = 6. Zero bytes inside belong to the name and must survive the round trip.
  auto ab = SocketAddr::from_abstract_name(Slice<const u8>{name, 3});
  ASSERT_TRUE(ab.is_ok());
  EXPECT_EQ(ab.value().len(), 6u);
  EXPECT_FALSE(ab.value().is_unnamed() || ab.value().as_pathname().is_some());
  EXPECT_EQ(str(*ab.value().as_abstract_name()), ::std::string("a\0b", 3));
  EXPECT_EQ(debug(ab.value()), "\"a\\0b\" (abstract)");
  // The leading zero byte takes one of the 108 path bytes and no terminator is needed, so 107 name
  // bytes just fit and 108 do not.
  u8 longest[108] = {};
  EXPECT_TRUE(SocketAddr::from_abstract_name(Slice<const u8>{longest, 107}).is_ok());
  EXPECT_EQ(text(SocketAddr::from_abstract_name(Slice<const u8>{longest, 108}).err()), "path must be shorter than SUN_LEN");
}

// Runs listener, client and accepted stream on one thread for any kind of address. This works
// because connecting only needs a place in the listener's queue, and the two bytes written fit in
// the socket buffer before anyone reads. An ASSERT that fails here returns from this helper only;
// the calling test carries on.
void stream_round_trip(const SocketAddr& at) {
  auto l = UnixListener::bind_addr(at);
  ASSERT_TRUE(l.is_ok()) << text(l.err());
  // The address read back from the kernel must compare equal to the one bound, so its reported
  // length has to be interpreted the same way as a constructed one.
  EXPECT_TRUE(l.value().local_addr().value() == at) << debug(l.value().local_addr().value());
  auto c = UnixStream::connect_addr(at);
  ASSERT_TRUE(c.is_ok()) << text(c.err());
  auto a = l.value().accept();
  ASSERT_TRUE(a.is_ok());
  EXPECT_TRUE(a.value().addr.is_unnamed());  // the connecting side never bound
  EXPECT_TRUE(c.value().peer_addr().value() == at);
  EXPECT_TRUE(cloexec(a.value().stream.as_raw_fd()) && cloexec(c.value().as_raw_fd()) && cloexec(l.value().as_raw_fd()));
  ASSERT_TRUE(io::write::write_all(c.value(), Slice<const u8>{reinterpret_cast<const u8*>("hi"), 2}).is_ok());
  u8 buf[2];
  ASSERT_TRUE(io::read::read_exact(a.value().stream, Slice<u8>{buf, 2}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 2), "hi");
}

TEST(UnixStream, PathRoundTripUpToTheLongestPath) {
  TempDir d;
  ASSERT_FALSE(d.path.empty());
  // The shortest path is the directory, a slash and one letter; the longest is 107 bytes. The
  // lengths give different file names, so the second bind does not meet the file left by the
  // first.
  for (usize n : {d.path.size() + 2, usize(107)}) {
    auto at = SocketAddr::from_pathname(path_of(d.sized(n)));
    ASSERT_TRUE(at.is_ok());
    stream_round_trip(at.value());
  }
  // A path that is taken fails with the kernel's error.
  auto again = UnixListener::bind(path_of(d.sized(107)));
  // The helper's listener has gone out of scope, but its socket file is still in the directory,
  // and an existing file is enough to make bind fail.
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.err().kind(), io::ErrorKind::AddrInUse);
}

TEST(UnixListener, IncomingAndDebug) {
  auto p = UnixStream::pair();
  ASSERT_TRUE(p.is_ok());
  EXPECT_EQ(quon_test::format_with(quon::std::os::unix::net::stream::debug_unix_stream, p.value().a, quon_test::Opts{}),
            "UnixStream { fd: " + ::std::to_string(p.value().a.as_raw_fd()) + ", local: (unnamed), peer: (unnamed) }");
  ::std::string name = "quon-incoming-" + ::std::to_string(::getpid());
  // Abstract names live in a namespace shared with other processes and leave no file to clean up;
  // the process id in the name keeps parallel runs from colliding.
  auto at = SocketAddr::from_abstract_name(Slice<const u8>{reinterpret_cast<const u8*>(name.data()), name.size()});
  auto l = UnixListener::bind_addr(at.value());
  ASSERT_TRUE(l.is_ok());
  EXPECT_EQ(quon_test::format_with(quon::std::os::unix::net::listener::debug_unix_listener, l.value(), quon_test::Opts{}),
            "UnixListener { fd: " + ::std::to_string(l.value().as_raw_fd()) + ", local: \"" + name + "\" (abstract) }");
  // Both clients connect before anything is accepted, so each next() below finds a waiting
  // connection and does not block.
  auto c1 = UnixStream::connect_addr(at.value());
  auto c2 = UnixStream::connect_addr(at.value());
  ASSERT_TRUE(c1.is_ok() && c2.is_ok());
  EXPECT_TRUE(l.value().incoming().next().is_ok());
  // The borrowed iterator above left the listener usable for the second connection;
  // into_incoming() takes the listener over, hence the cast to an rvalue.
  auto owned = static_cast<UnixListener&&>(l.value()).into_incoming();
  EXPECT_TRUE(owned.next().is_ok());
}

TEST(UnixStream, AbstractRoundTrip) {
  ::std::string name = "quon-test-" + ::std::to_string(::getpid());
  auto at = SocketAddr::from_abstract_name(Slice<const u8>{reinterpret_cast<const u8*>(name.data()), name.size()});
  ASSERT_TRUE(at.is_ok());
  stream_round_trip(at.value());
}

// Other code may bind all 108 path bytes without a terminator; the kernel then reports one
// byte more than the record holds, and only the record may be read.
TEST(UnixAddr, ForeignPathFillingTheWholeRecord) {
  TempDir d;
  ASSERT_FALSE(d.path.empty());
  ::std::string p = d.sized(108);
  // The socket is made and bound with plain system calls because SocketAddr refuses a 108-byte
  // path, as the limits test shows.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // Zeroed bytes after the record, for checkers that read the path as a C string.
  struct {
    // Must stay the first member, with the zeroed bytes right behind it. bind is given only the
    // size of this record, so those bytes are not part of the address.
    sockaddr_un un;
    char after[8];
  } raw{};
  raw.un.sun_family = AF_UNIX;
  // Fills every byte of sun_path, leaving no room for a terminator.
  __builtin_memcpy(raw.un.sun_path, p.data(), 108);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&raw.un), sizeof raw.un) != 0) {
    ::close(fd);
    GTEST_SKIP() << "this kernel refuses a path without a terminator";
  }
  ASSERT_EQ(::listen(fd, 1), 0);
  // From here the listener holds the descriptor and the test no longer closes it by hand.
  UnixListener l{Socket(FileDesc::from_raw_fd(fd))};
  auto a = l.local_addr();
  ASSERT_TRUE(a.is_ok());
  // 2 + 108 = 110, the size of the record, although the kernel counts a terminator as well and
  // reports 111. Trusting 111 would read one byte past the record.
  EXPECT_EQ(a.value().len(), 110u);
  ASSERT_TRUE(a.value().as_pathname().is_some());
  EXPECT_EQ(str(a.value().as_pathname()->as_bytes()), p);
  // The address with its reduced length must still lead back to the same socket.
  auto c = UnixStream::connect_addr(a.value());
  EXPECT_TRUE(c.is_ok());
}

TEST(UnixDatagram, UnboundSenderAndPairs) {
  TempDir d;
  ASSERT_FALSE(d.path.empty());
  ::std::string at = d.path + "/dg";
  auto server = UnixDatagram::bind(path_of(at));
  ASSERT_TRUE(server.is_ok()) << text(server.err());
  auto client = UnixDatagram::unbound();
  ASSERT_TRUE(client.is_ok());
  ASSERT_EQ(client.value().send_to(Slice<const u8>{reinterpret_cast<const u8*>("abc"), 3}, path_of(at)).value(), 3u);
  u8 buf[8];
  // Peeking leaves the datagram queued, so the recv_from below gets the same three bytes; had the
  // peek consumed it, that call would block.
  auto peek = server.value().peek_from(Slice<u8>{buf, 8});
  ASSERT_TRUE(peek.is_ok());
  EXPECT_EQ(peek.value().count, 3u);
  auto got = server.value().recv_from(Slice<u8>{buf, 8});
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value().count, 3u);
  EXPECT_TRUE(got.value().addr.is_unnamed());
  EXPECT_EQ(str(server.value().local_addr().value().as_pathname()->as_bytes()), at);

  // Connecting a datagram socket only fixes its default destination, which lets the plain send
  // below work without an address.
  ASSERT_TRUE(client.value().connect(path_of(at)).is_ok());
  EXPECT_EQ(str(client.value().peer_addr().value().as_pathname()->as_bytes()), at);
  ASSERT_TRUE(client.value().send(Slice<const u8>{reinterpret_cast<const u8*>("d"), 1}).is_ok());
  EXPECT_EQ(server.value().recv(Slice<u8>{buf, 8}).value(), 1u);

  auto pair = UnixDatagram::pair();
  ASSERT_TRUE(pair.is_ok());
  EXPECT_TRUE(cloexec(pair.value().a.as_raw_fd()) && cloexec(pair.value().b.as_raw_fd()));
  ASSERT_TRUE(pair.value().a.send(Slice<const u8>{reinterpret_cast<const u8*>("xy"), 2}).is_ok());
  EXPECT_EQ(pair.value().b.recv(Slice<u8>{buf, 8}).value(), 2u);
  // To the kernel a zero receive timeout means waiting forever, so a zero duration is rejected
  // instead of being passed on with the opposite meaning.
  EXPECT_EQ(text(pair.value().b.set_read_timeout(core::time::Duration{0, 0}).err()), "cannot set a 0 duration timeout");
}

TEST(UnixStream, PeerCredentialsAreOurs) {
  // Both ends are created by this process, so the peer's credentials must be its own.
  auto p = UnixStream::pair();
  ASSERT_TRUE(p.is_ok());
  auto c = p.value().a.peer_cred();
  ASSERT_TRUE(c.is_ok()) << text(c.err());
  EXPECT_EQ(c.value().uid, ::getuid());
  EXPECT_EQ(c.value().gid, ::getgid());
  ASSERT_TRUE(c.value().pid.is_some());
  EXPECT_EQ(*c.value().pid, ::getpid());
}

TEST(Ancillary, AppendingObeysTheBufferSize) {
  const i32 fds[3] = {0, 1, 2};
  // Three descriptors need a 12-byte header plus 3 * 4 bytes, 24 in all. The other sizes are one
  // byte short, too small even for a header, and empty; each must be refused whole, leaving the
  // length at 0.
  for (usize room : {usize(24), usize(23), usize(11), usize(0)}) {
    u8 buf[24];
    SocketAncillary anc = SocketAncillary::new_(Slice<u8>{buf, room});
    bool fits = room >= 24;
    EXPECT_EQ(anc.add_fds(Slice<const i32>{fds, 3}), fits) << room;
    EXPECT_EQ(anc.len(), fits ? 24u : 0u) << room;
  }
  // Appending after a message; a failed append keeps the length.
  u8 buf[64];
  // With 47 usable bytes, one descriptor takes 12 + 4 = 16. Two credentials would add 12 + 24 = 36
  // and reach 52, which is refused; one adds 24 and reaches 40, which fits. The refused append
  // must not disturb the first message or the position for the next one.
  SocketAncillary anc = SocketAncillary::new_(Slice<u8>{buf, 47});
  ASSERT_TRUE(anc.add_fds(Slice<const i32>{fds, 1}));
  SocketCred cred{7, 8, 9};
  EXPECT_FALSE(anc.add_creds(Slice<const SocketCred>{&cred, 2}));  // 16 + 36 > 47
  EXPECT_EQ(anc.len(), 16u);
  ASSERT_TRUE(anc.add_creds(Slice<const SocketCred>{&cred, 1}));
  EXPECT_EQ(anc.len(), 40u);
  Messages m = anc.messages();
  auto first = m.next();
  ASSERT_TRUE(first.is_some() && first->is_ok());
  auto rights = first->value().rights();
  EXPECT_EQ(*rights.next(), 0);
  EXPECT_FALSE(rights.next().is_some());
  auto second = m.next();
  ASSERT_TRUE(second.is_some() && second->is_ok());
  ASSERT_EQ(second->value().tag, AncillaryData::Tag::ScmCredentials);
  SocketCred back = *second->value().credentials().next();
  EXPECT_TRUE(back.pid == 7 && back.uid == 8 && back.gid == 9);
  EXPECT_FALSE(m.next().is_some());
}

// Control bytes as another sender or a broken kernel might leave them.
TEST(Ancillary, WalkOverForeignBytes) {
  // Appends a hand-made control message: a 12-byte header of length, level and type, then filler.
  // The claimed len is independent of the data really added, so a case can lie about its size.
  // Data sizes that are multiples of 4 keep a following header aligned.
  auto header = [](::std::vector<u8>& out, quon::u32 len, i32 level, i32 type, usize data) {
    usize at = out.size();
    out.resize(at + 12 + data, 0xAB);
    __builtin_memcpy(&out[at], &len, 4);
    __builtin_memcpy(&out[at + 4], &level, 4);
    __builtin_memcpy(&out[at + 8], &type, 4);
  };
  struct Walk {
    ::std::string kinds;  // one letter per item: R rights, C credentials, U unknown
    usize first_len;      // data bytes of the first item
  };
  // Reduces a walk to one letter per item so that cases compare as strings. An unknown message
  // comes back as an error item and does not end the walk.
  auto walk = [](const ::std::vector<u8>& b) {
    Walk w{"", 0};
    Messages m(Slice<const u8>{b.data(), b.size()});
    // The bound ends the test with a wrong string, rather than a hang, if the walk ever stops
    // advancing.
    for (int guard = 0; guard < 16; ++guard) {
      auto item = m.next();
      if (!item.is_some()) break;
      if (item->is_err()) {
        w.kinds += 'U';
        continue;
      }
      if (w.kinds.empty()) w.first_len = item->value().data.len;
      w.kinds += item->value().tag == AncillaryData::Tag::ScmRights ? 'R' : 'C';
    }
    return w;
  };
  ::std::vector<u8> b;
  header(b, 16, 41, 7, 4);  // unknown level and type, then rights: the walk goes on
  header(b, 16, 1, 1, 4);
  EXPECT_EQ(walk(b).kinds, "UR");
  b.clear();
  // The data is cut to the buffer: 16 bytes present minus the 12-byte header leaves 4, whatever
  // the header claims.
  header(b, 1000, 1, 1, 4);  // claims more than there is: only what is there
  EXPECT_EQ(walk(b).kinds, "R");
  EXPECT_EQ(walk(b).first_len, 4u);
  b.clear();
  // A length below 12 gives no reliable place for the next header, so the walk stops even though a
  // well-formed message follows.
  header(b, 4, 1, 1, 4);  // claims less than its header: nothing
  header(b, 16, 1, 1, 4);
  EXPECT_EQ(walk(b).kinds, "");
  b.clear();
  header(b, 16, 1, 1, 4);  // the second header does not fit whole
  // Eleven more bytes are one short of a header, so the first message is returned and the tail is
  // ignored.
  b.resize(b.size() + 11);
  EXPECT_EQ(walk(b).kinds, "R");
  b.clear();
  // 21 - 12 leaves 9 data bytes, less than one 12-byte credential record. The message itself is
  // still returned, but its credentials iterator yields nothing.
  header(b, 21, 1, 2, 12);  // a partial trailing record is ignored
  b.resize(24);
  Messages m(Slice<const u8>{b.data(), b.size()});
  auto item = m.next();
  ASSERT_TRUE(item.is_some() && item->is_ok());
  EXPECT_FALSE(item->value().credentials().next().is_some());
  EXPECT_EQ(walk(::std::vector<u8>(11, 0)).kinds, "");
}

TEST(Ancillary, DescriptorsArriveCloseOnExec) {
  auto p = UnixStream::pair();
  ASSERT_TRUE(p.is_ok());
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);  // deliberately without close-on-exec
  u8 space[64];
  SocketAncillary out = SocketAncillary::new_(Slice<u8>{space, 64});
  ASSERT_TRUE(out.add_fds(Slice<const i32>{&pipefd[1], 1}));
  u8 byte = 'z';
  // One ordinary byte travels along, because a stream socket does not deliver control data without
  // any payload.
  IoSlice send[1] = {IoSlice::of(Slice<const u8>{&byte, 1})};
  // Once sent, the message holds its own reference to the pipe's write end, so closing the local
  // descriptor next does not close the pipe.
  ASSERT_EQ(p.value().a.send_vectored_with_ancillary(Slice<IoSlice>{send, 1}, out).value(), 1u);
  ::close(pipefd[1]);

  u8 in_space[64];
  SocketAncillary in = SocketAncillary::new_(Slice<u8>{in_space, 64});
  u8 got;
  IoSliceMut recv[1] = {IoSliceMut::of(Slice<u8>{&got, 1})};
  ASSERT_EQ(p.value().b.recv_vectored_with_ancillary(Slice<IoSliceMut>{recv, 1}, in).value(), 1u);
  EXPECT_FALSE(in.truncated());
  Messages m = in.messages();
  auto item = m.next();
  ASSERT_TRUE(item.is_some() && item->is_ok());
  ASSERT_EQ(item->value().tag, AncillaryData::Tag::ScmRights);
  auto rights = item->value().rights();
  Option<i32> fd = rights.next();
  ASSERT_TRUE(fd.is_some());
  EXPECT_FALSE(rights.next().is_some());
  // The sent descriptor lacked the flag, so it can only have been set on the receiving side.
  EXPECT_TRUE(cloexec(*fd));
  ASSERT_EQ(::write(*fd, "q", 1), 1);  // the same pipe
  char c = 0;
  ASSERT_EQ(::read(pipefd[0], &c, 1), 1);
  EXPECT_EQ(c, 'q');
  ::close(*fd);
  ::close(pipefd[0]);
}

TEST(Ancillary, ControlBufferOneByteTooSmallIsTruncated) {
  auto p = UnixStream::pair();
  ASSERT_TRUE(p.is_ok());
  // Duplicates give the test descriptors it can close after sending without touching standard
  // input.
  int fds[3] = {::dup(0), ::dup(0), ::dup(0)};
  u8 space[64];
  SocketAncillary out = SocketAncillary::new_(Slice<u8>{space, 64});
  ASSERT_TRUE(out.add_fds(Slice<const i32>{fds, 3}));
  u8 byte = 'z';
  IoSlice send[1] = {IoSlice::of(Slice<const u8>{&byte, 1})};
  ASSERT_TRUE(p.value().a.send_vectored_with_ancillary(Slice<IoSlice>{send, 1}, out).is_ok());
  for (int fd : fds) ::close(fd);

  u8 in_space[23];  // 24 would hold the header and three descriptors
  // 23 - 12 leaves 11 bytes, room for at most two whole descriptors, so the third cannot arrive
  // and truncation must be reported.
  SocketAncillary in = SocketAncillary::new_(Slice<u8>{in_space, 23});
  u8 got;
  IoSliceMut recv[1] = {IoSliceMut::of(Slice<u8>{&got, 1})};
  ASSERT_TRUE(p.value().b.recv_vectored_with_ancillary(Slice<IoSliceMut>{recv, 1}, in).is_ok());
  EXPECT_TRUE(in.truncated());
  EXPECT_LE(in.len(), 23u);
  // Whatever the kernel managed to deliver is usable and close-on-exec.
  Messages m = in.messages();
  // The number delivered is not asserted; each descriptor that did arrive is a new one in this
  // process and has to be closed here.
  for (auto item = m.next(); item.is_some(); item = m.next()) {
    ASSERT_TRUE(item->is_ok());
    auto rights = item->value().rights();
    for (auto fd = rights.next(); fd.is_some(); fd = rights.next()) {
      EXPECT_TRUE(cloexec(*fd));
      ::close(*fd);
    }
  }
}

TEST(Ancillary, CredentialsPassed) {
  auto p = UnixDatagram::pair();
  ASSERT_TRUE(p.is_ok());
  // The receiver has to opt in before the message is sent, or the kernel does not hand it
  // credentials.
  ASSERT_TRUE(p.value().b.set_passcred(true).is_ok());
  EXPECT_TRUE(p.value().b.passcred().value());
  u8 space[64];
  SocketAncillary out = SocketAncillary::new_(Slice<u8>{space, 64});
  // The fields are pid, uid, gid in that order. The kernel checks them against the sender, and an
  // unprivileged process may only state its own.
  SocketCred me{::getpid(), ::getuid(), ::getgid()};
  ASSERT_TRUE(out.add_creds(Slice<const SocketCred>{&me, 1}));
  u8 byte = 'c';
  IoSlice send[1] = {IoSlice::of(Slice<const u8>{&byte, 1})};
  auto sent = p.value().a.send_vectored_with_ancillary(Slice<IoSlice>{send, 1}, out);
  ASSERT_TRUE(sent.is_ok()) << text(sent.err());

  u8 in_space[64];
  SocketAncillary in = SocketAncillary::new_(Slice<u8>{in_space, 64});
  // The buffer is larger than the one-byte datagram, so count must report what arrived and not the
  // room offered.
  u8 got[4];
  IoSliceMut recv[1] = {IoSliceMut::of(Slice<u8>{got, 4})};
  auto r = p.value().b.recv_vectored_with_ancillary_from(Slice<IoSliceMut>{recv, 1}, in);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value().count, 1u);
  EXPECT_FALSE(r.value().truncated);
  EXPECT_TRUE(r.value().addr.is_unnamed());
  Messages m = in.messages();
  auto item = m.next();
  ASSERT_TRUE(item.is_some() && item->is_ok());
  ASSERT_EQ(item->value().tag, AncillaryData::Tag::ScmCredentials);
  // The credentials must come back unchanged from the control buffer, where one record takes 12 +
  // 12 = 24 of the 64 bytes.
  SocketCred c = *item->value().credentials().next();
  EXPECT_EQ(c.pid, ::getpid());
  EXPECT_EQ(c.uid, ::getuid());
  EXPECT_EQ(c.gid, ::getgid());
}

}  // namespace
