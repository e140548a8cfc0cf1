// TCP and UDP on loopback: round trips (IPv4, and IPv6 where this machine has it), refused,
// timed-out and zero-duration connects, EPIPE without a signal, options and timeouts read
// back, close-on-exec descriptors, the address lists of text and (host, port) pairs, and
// lookups that fail.
#include "support/net_support.h"  // first: it names ::std unqualified

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/net/parser.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/net/hostname.h"
#include "std/net/socket_addr.h"
#include "std/net/tcp.h"
#include "std/net/udp.h"
#include "std/sys/net/connection/socket/unix.h"

namespace {

using namespace quon;
namespace io = quon::std::io;
using quon::core::net::Ipv4Addr;
using quon::core::net::SocketAddr;
using quon::core::time::Duration;
using quon::std::net::TcpListener;
using quon::std::net::TcpStream;
using quon::std::net::UdpSocket;
using quon::std::net::tcp::Shutdown;
using quon_net_test::loopback_v4;
using quon_net_test::loopback_v6;
using quon_net_test::text;
namespace sa = quon::std::net::socket_addr;

// The view borrows the text and excludes its terminating NUL, so the counts expected below are
// plain text lengths.
Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), ::strlen(s)}; }

bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

int sockopt(int fd, int level, int name) {
  // The start value is what a failed getsockopt leaves behind, and -1 equals neither the 0 nor the
  // 1 that the callers expect.
  int v = -1;
  socklen_t len = sizeof v;
  ::getsockopt(fd, level, name, &v, &len);
  return v;
}

// Runs both ends of one connection on a single thread. Each step leaves the data or the queue
// entry that the next one consumes, so the order matters: a read placed before its write would
// block for good.
void round_trip(SocketAddr where) {
  auto l = TcpListener::bind(where);
  ASSERT_TRUE(l.is_ok()) << text(l.err());
  // The address is read back because binding to port 0 makes the kernel choose a port, and the
  // client needs the real one.
  auto at = l.value().local_addr();
  ASSERT_TRUE(at.is_ok());
  EXPECT_NE(at.value().port(), 0);
  // SO_REUSEADDR lets a listener bind again while old connections on its port are still in
  // TIME_WAIT. The UDP test expects the option to be off.
  EXPECT_EQ(sockopt(l.value().as_raw_fd(), SOL_SOCKET, SO_REUSEADDR), 1);

  // Connecting before accept doesn't deadlock: the kernel completes the handshake and queues the
  // connection on the listener by itself.
  auto c = TcpStream::connect(at.value());
  ASSERT_TRUE(c.is_ok()) << text(c.err());
  auto a = l.value().accept();
  ASSERT_TRUE(a.is_ok()) << text(a.err());
  // A reference into the accept result, so a has to stay alive as long as server is used.
  TcpStream& server = a.value().stream;
  EXPECT_TRUE(cloexec(c.value().as_raw_fd()) && cloexec(server.as_raw_fd()) && cloexec(l.value().as_raw_fd()));
  // The two ends must mirror each other: the address accept reports is the client's local one, and
  // the client's peer is the listener's address.
  EXPECT_EQ(a.value().addr, c.value().local_addr().value());
  EXPECT_EQ(c.value().peer_addr().value(), at.value());

  ASSERT_TRUE(io::write::write_all(c.value(), bytes("ping")).is_ok());
  u8 buf[8] = {};
  // Peeking leaves the 4 bytes in the receive queue, so the read_exact after it gets the same
  // "ping".
  EXPECT_EQ(server.peek(Slice<u8>{buf, 8}).value(), 4u);
  ASSERT_TRUE(io::read::read_exact(server, Slice<u8>{buf, 4}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 4), "ping");

  // A clone is the same connection; after the peer's write side closes, reads give 0.
  auto clone = server.try_clone();
  ASSERT_TRUE(clone.is_ok());
  // Descriptors 0 to 2 are the standard streams, and a duplicate must not land on one of them even
  // where it is closed.
  EXPECT_GE(clone.value().as_raw_fd(), 3);
  // Written through the clone and read by the client, which shows that both descriptors share one
  // connection.
  ASSERT_TRUE(clone.value().write(bytes("pong")).is_ok());
  ASSERT_TRUE(io::read::read_exact(c.value(), Slice<u8>{buf, 4}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 4), "pong");
  // Only the client's sending side closes. The server has already consumed "ping", so its next
  // read finds the end of the stream and returns 0 instead of blocking.
  ASSERT_TRUE(c.value().shutdown(Shutdown::Write).is_ok());
  EXPECT_EQ(server.read(Slice<u8>{buf, 8}).value(), 0u);
  EXPECT_FALSE(server.take_error().value().is_some());
}

TEST(Tcp, RoundTripV4) { round_trip(loopback_v4()); }

TEST(Tcp, RoundTripV6) {
  if (!quon_net_test::have_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  round_trip(loopback_v6());
}

// A bound socket that does not listen answers every connection attempt with a reset.
TEST(Tcp, ConnectToAPortNobodyListensOnIsRefused) {
  // The plain socket calls are needed because TcpListener::bind would also listen. Keeping fd open
  // until the end reserves the port, so no other program can start listening on it meanwhile.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The zeroed sin_port asks the kernel for a free port. getsockname then stores the chosen one in
  // a, in network byte order, hence the ntohs.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  SocketAddr target = loopback_v4(ntohs(a.sin_port));

  auto c = TcpStream::connect(target);
  ASSERT_TRUE(c.is_err());
  EXPECT_EQ(c.err().kind(), io::ErrorKind::ConnectionRefused);
  // The refusal arrives long before the 5 seconds are over, and it must be reported as itself and
  // not as a timeout.
  auto t = TcpStream::connect_timeout(target, Duration::from_secs(5));
  ASSERT_TRUE(t.is_err());
  EXPECT_EQ(t.err().kind(), io::ErrorKind::ConnectionRefused);
  // Of several addresses the last failure is the answer; none at all is its own error.
  SocketAddr both[] = {target, target};
  EXPECT_EQ(TcpStream::connect(Slice<const SocketAddr>{both, 2}).err().kind(), io::ErrorKind::ConnectionRefused);
  // The same array with length 0 is an empty list. No connect is tried, so there is no OS error to
  // pass on.
  auto none = TcpStream::connect(Slice<const SocketAddr>{both, 0});
  EXPECT_EQ(text(none.err()), "could not resolve to any addresses");
  ::close(fd);
}

// A listener whose accept queue is full (backlog 0 holds one connection) drops further
// handshakes, so a connection to it stays unanswered until the deadline.
TEST(Tcp, ConnectTimeoutToAFullListenerTimesOutAndZeroIsRefused) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  // Nothing in this test calls accept, so whatever enters the queue stays there and keeps it full.
  ASSERT_EQ(::listen(fd, 0), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  SocketAddr target = loopback_v4(ntohs(a.sin_port));

  ::std::vector<TcpStream> held;
  bool timed_out = false;
  // How many connections get in before the queue is full is up to the kernel, so the loop goes on
  // until one times out, 16 tries at most. Only the try that times out waits the full 200 ms.
  for (int i = 0; i < 16 && !timed_out; ++i) {
    auto c = TcpStream::connect_timeout(target, Duration::from_millis(200));
    if (c.is_ok()) {
      // Moving the stream out of c keeps the connection open. Otherwise it would close at the end
      // of this pass.
      held.push_back(static_cast<TcpStream&&>(c.value()));
      continue;
    }
    EXPECT_EQ(c.err().kind(), io::ErrorKind::TimedOut) << text(c.err());
    EXPECT_EQ(text(c.err()), "connection timed out");
    timed_out = true;
  }
  // GTEST_SKIP returns from the test, so the descriptor has to be closed before it.
  if (!timed_out) {
    ::close(fd);
    GTEST_SKIP() << "this kernel completed every handshake to a full listener";
  }
  // The handshake cannot complete at once, so a zero duration is refused after the start.
  auto z = TcpStream::connect_timeout(target, Duration{0, 0});
  ASSERT_TRUE(z.is_err());
  EXPECT_EQ(z.err().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(text(z.err()), "cannot set a 0 duration timeout");
  ::close(fd);
}

TEST(Tcp, ZeroDurationConnectToAnAnsweringListenerSucceedsOrIsRefusedAsZero) {
  auto l = TcpListener::bind(loopback_v4());
  ASSERT_TRUE(l.is_ok());
  // A connect over loopback may finish at once, and then the zero duration never comes into play.
  // Both outcomes are therefore accepted, but a failure must carry exactly this message.
  auto c = TcpStream::connect_timeout(l.value().local_addr().value(), Duration{0, 0});
  if (c.is_err()) {
    EXPECT_EQ(text(c.err()), "cannot set a 0 duration timeout");
  }
  // Whatever became of the first attempt, the listener must still take another connection.
  auto d = TcpStream::connect_timeout(l.value().local_addr().value(), Duration::from_secs(5));
  EXPECT_TRUE(d.is_ok());
}

// Without MSG_NOSIGNAL the default SIGPIPE disposition, set here, would end the test binary.
TEST(Tcp, WriteAfterShutdownIsEpipeNotASignal) {
  struct DefaultSigpipe {
    // The initializer installs the default action and keeps the previous handler in one step. The
    // destructor puts it back even when an ASSERT leaves the test early, so later tests see the
    // old setting.
    void (*old)(int) = ::signal(SIGPIPE, SIG_DFL);
    ~DefaultSigpipe() { ::signal(SIGPIPE, old); }
  } sigpipe;
  auto l = TcpListener::bind("127.0.0.1:0"_s);
  ASSERT_TRUE(l.is_ok());
  auto c = TcpStream::connect(l.value().local_addr().value());
  ASSERT_TRUE(c.is_ok());
  // Closing the local sending side makes the very next write fail, with no need to wait for
  // anything from the peer.
  ASSERT_TRUE(c.value().shutdown(Shutdown::Write).is_ok());
  auto w = c.value().write(bytes("x"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.err().kind(), io::ErrorKind::BrokenPipe);
  EXPECT_EQ(w.err().raw_os_error().unwrap_or(0), EPIPE);
}

// The record handed to the kernel, exactly; what the kernel gives back it may have rounded
// to its clock tick, so the read-back below only checks what survives any rounding.
TEST(Tcp, TimeoutRecords) {
  namespace u = quon::std::sys::net::connection::socket::unix;
  struct Case {
    Duration set;
    quon::i32 secs, micros;
  };
  // Nanoseconds are divided by 1000 and truncated: 500'000'999 gives 500'000. For 1 or 999 that
  // would give 0, and an all-zero record means no timeout, so it is raised to 1. In the last row
  // 2^40 seconds are cut to 2147483647 while the 999'999 microseconds are kept.
  const Case cases[] = {
      {Duration{0, 1}, 0, 1},                          // below a microsecond keeps one
      {Duration{0, 999}, 0, 1},
      {Duration{1, 500'000'999}, 1, 500'000},
      {Duration{2147483647, 0}, 2147483647, 0},
      {Duration{u64(1) << 40, 999'999'999}, 2147483647, 999'999},  // 32-bit seconds saturate
  };
  for (const Case& k : cases) {
    auto r = u::timeout_record(k.set);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value().secs, k.secs) << k.set.secs;
    EXPECT_EQ(r.value().micros, k.micros) << k.set.nanos;
  }
  // None becomes the all-zero record, which the kernel takes as waiting without limit. That is why
  // a zero duration is refused: it would silently turn into its opposite.
  auto none = u::timeout_record(None);
  EXPECT_TRUE(none.value().secs == 0 && none.value().micros == 0);
  EXPECT_EQ(text(u::timeout_record(Duration{0, 0}).err()), "cannot set a 0 duration timeout");
  EXPECT_FALSE(u::timeout_of_record({0, 0}).is_some());
  // The way back multiplies by 1000: 2500 microseconds are 2'500'000 nanoseconds. The all-zero
  // record above reads as None again.
  EXPECT_EQ(*u::timeout_of_record({3, 2500}), (Duration{3, 2'500'000}));
}

TEST(Tcp, TimeoutsReadBack) {
  auto l = TcpListener::bind(loopback_v4());
  auto c = TcpStream::connect(l.value().local_addr().value());
  ASSERT_TRUE(c.is_ok());
  const TcpStream& s = c.value();
  EXPECT_FALSE(s.read_timeout().value().is_some());
  EXPECT_FALSE(s.write_timeout().value().is_some());
  ASSERT_TRUE(s.set_read_timeout(Duration{1, 500'000'000}).is_ok());
  // One nanosecond is raised to one microsecond on the way to the kernel, so the read-back below
  // expects at least 1000 nanoseconds.
  ASSERT_TRUE(s.set_write_timeout(Duration{0, 1}).is_ok());
  Option<Duration> r = s.read_timeout().value(), w = s.write_timeout().value();
  ASSERT_TRUE(r.is_some() && w.is_some());
  // The kernel may round up but must not shorten the wait, so the lower bound is exact and the
  // upper one loose.
  EXPECT_TRUE(*r >= (Duration{1, 500'000'000}) && *r < Duration::from_secs(3)) << r->secs << "s " << r->nanos;
  EXPECT_TRUE(*w >= (Duration{0, 1000}) && *w < Duration::from_secs(1)) << w->secs << "s " << w->nanos;
  auto zero = s.set_read_timeout(Duration{0, 0});
  ASSERT_TRUE(zero.is_err());
  EXPECT_EQ(text(zero.err()), "cannot set a 0 duration timeout");
  EXPECT_TRUE(s.read_timeout().value().is_some());  // unchanged by the refusal
  ASSERT_TRUE(s.set_read_timeout(None).is_ok());
  EXPECT_FALSE(s.read_timeout().value().is_some());

  // A timed-out read is WouldBlock (the kernel's EAGAIN).
  ASSERT_TRUE(s.set_read_timeout(Duration::from_millis(1)).is_ok());
  u8 b;
  auto got = s.read(Slice<u8>{&b, 1});
  ASSERT_TRUE(got.is_err());
  EXPECT_EQ(got.err().kind(), io::ErrorKind::WouldBlock);
}

TEST(Tcp, OptionsReadBack) {
  auto l = TcpListener::bind(loopback_v4());
  auto c = TcpStream::connect(l.value().local_addr().value());
  ASSERT_TRUE(c.is_ok());
  // The setters are called through a const reference: the options live in the kernel's socket, not
  // in the object.
  const TcpStream& s = c.value();
  ASSERT_TRUE(s.set_nodelay(true).is_ok());
  EXPECT_TRUE(s.nodelay().value());
  ASSERT_TRUE(s.set_ttl(7).is_ok());
  EXPECT_EQ(s.ttl().value(), 7u);
  EXPECT_FALSE(s.linger().value().is_some());
  // The kernel's linger record counts whole seconds, so the half second of 3500 ms is dropped and
  // 3 seconds come back.
  ASSERT_TRUE(s.set_linger(Duration::from_millis(3500)).is_ok());
  EXPECT_EQ(*s.linger().value(), Duration::from_secs(3));
  ASSERT_TRUE(s.set_linger(None).is_ok());
  EXPECT_FALSE(s.linger().value().is_some());
  // Set only after c has connected. With this option on, a new connection that sends no data, as c
  // does, could be held back from the accept below.
  ASSERT_TRUE(l.value().set_deferaccept(Duration::from_secs(4)).is_ok());
  EXPECT_GE(l.value().deferaccept().value().secs, 1u);  // the kernel rounds to its retransmit steps

  // Non-blocking mode: an empty socket reports WouldBlock instead of waiting.
  ASSERT_TRUE(s.set_nonblocking(true).is_ok());
  u8 b;
  EXPECT_EQ(s.read(Slice<u8>{&b, 1}).err().kind(), io::ErrorKind::WouldBlock);
  // Without this the second accept below would wait forever, since no other client connects.
  ASSERT_TRUE(l.value().set_nonblocking(true).is_ok());
  // The one pending connection is accepted; then the queue is empty.
  EXPECT_TRUE(l.value().accept().is_ok());
  EXPECT_EQ(l.value().accept().err().kind(), io::ErrorKind::WouldBlock);
}

TEST(Udp, RoundTripAndOptions) {
  auto a = UdpSocket::bind(loopback_v4());
  auto b = UdpSocket::bind(loopback_v4());
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  // Unlike the TCP listener, a UDP socket is bound without SO_REUSEADDR, so a second bind to a
  // port in use isn't let through by that option.
  EXPECT_EQ(sockopt(a.value().as_raw_fd(), SOL_SOCKET, SO_REUSEADDR), 0);
  EXPECT_TRUE(cloexec(a.value().as_raw_fd()));
  SocketAddr at_b = b.value().local_addr().value();
  ASSERT_EQ(a.value().send_to(bytes("hello"), at_b).value(), 5u);
  u8 buf[16];
  // The datagram stays queued after a peek, so recv_from gets the same one, this time together
  // with its sender.
  auto p = b.value().peek_from(Slice<u8>{buf, 16});
  ASSERT_TRUE(p.is_ok());
  EXPECT_EQ(p.value().count, 5u);
  auto r = b.value().recv_from(Slice<u8>{buf, 16});
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value().addr, a.value().local_addr().value());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 5), "hello");

  // Connecting a UDP socket sends nothing. It records the peer, which lets send below go without
  // an address.
  ASSERT_TRUE(a.value().connect(at_b).is_ok());
  EXPECT_EQ(a.value().peer_addr().value(), at_b);
  ASSERT_TRUE(a.value().send(bytes("again")).is_ok());
  EXPECT_EQ(b.value().recv(Slice<u8>{buf, 16}).value(), 5u);

  ASSERT_TRUE(a.value().set_broadcast(true).is_ok());
  EXPECT_TRUE(a.value().broadcast().value());
  ASSERT_TRUE(a.value().set_multicast_ttl_v4(3).is_ok());
  EXPECT_EQ(a.value().multicast_ttl_v4().value(), 3u);
  ASSERT_TRUE(a.value().set_multicast_loop_v4(false).is_ok());
  EXPECT_FALSE(a.value().multicast_loop_v4().value());
  // Joining a group over loopback needs a multicast route; a refusal must be an OS error.
  auto j = b.value().join_multicast_v4(Ipv4Addr::new_(239, 1, 2, 3), Ipv4Addr::LOCALHOST);
  if (j.is_ok()) {
    // Leaving must name the same group and interface as the join, or the kernel finds no
    // membership to drop.
    EXPECT_TRUE(b.value().leave_multicast_v4(Ipv4Addr::new_(239, 1, 2, 3), Ipv4Addr::LOCALHOST).is_ok());
  } else {
    EXPECT_TRUE(j.err().raw_os_error().is_some());
  }
  // UDP timeouts pass the same zero check as those of TCP.
  auto w = b.value().set_write_timeout(Duration{0, 0});
  EXPECT_EQ(text(w.err()), "cannot set a 0 duration timeout");
}

::std::vector<SocketAddr> addrs_of(io::Result<Vec<SocketAddr>>& r) {
  ::std::vector<SocketAddr> v;
  // A failed lookup becomes an empty list, so a size check on the result fails without touching a
  // value that isn't there.
  if (r.is_ok()) for (const SocketAddr& a : r.value().as_slice()) v.push_back(a);
  return v;
}

TEST(ToSocketAddrs, LiteralsAndTheirErrors) {
  struct Case {
    const char* in;
    const char* error;  // null: one address, the literal itself
  };
  // Text without a colon has no port part and gets the first message. With a colon, what follows
  // must be a number up to 65535: 65536 is one too many, and a lone sign, a minus or a blank
  // between digits is no number. An IPv6 literal needs brackets to keep its own colons apart from
  // the port.
  const Case cases[] = {
      {"127.0.0.1:80", nullptr},
      {"[::1]:80", nullptr},
      {"[::1%3]:65535", nullptr},
      {"localhost", "invalid socket address"},
      {"", "invalid socket address"},
      {"localhost:", "invalid port value"},
      {"localhost:65536", "invalid port value"},
      {"localhost:+", "invalid port value"},
      {"localhost:-1", "invalid port value"},
      {"localhost:8 0", "invalid port value"},
      {"1.2.3.4:99999", "invalid port value"},
  };
  for (const Case& c : cases) {
    auto r = sa::to_socket_addrs(Str{c.in, ::strlen(c.in)});
    if (c.error == nullptr) {
      // The expected value comes from the address parser itself, so the two must agree on the
      // scope in [::1%3] too.
      auto lit = quon::core::net::parser::from_str_socket_addr(Str{c.in, ::strlen(c.in)});
      ASSERT_TRUE(r.is_ok()) << c.in;
      ASSERT_EQ(r.value().len(), 1u) << c.in;
      EXPECT_EQ(r.value().as_slice().ptr[0], lit.value()) << c.in;
    } else {
      ASSERT_TRUE(r.is_err()) << c.in;
      EXPECT_EQ(r.err().kind(), io::ErrorKind::InvalidInput) << c.in;
      EXPECT_EQ(text(r.err()), c.error) << c.in;
    }
  }
  // In the pair form the host stands alone, so an IPv6 address is given without brackets.
  auto pair = sa::to_socket_addrs("::1"_s, 53);
  ASSERT_EQ(addrs_of(pair).size(), 1u);
  EXPECT_EQ(addrs_of(pair)[0], loopback_v6(53));
  // 5 + 1 + 4 = 10 bytes, the NUL included. A C string would end after "local" and a different
  // host would be looked up, so the name must be refused.
  auto nul = sa::lookup_host(Str{"local\0host", 10}, 1);
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(text(nul.err()), "file name contained an unexpected NUL byte");
}

TEST(ToSocketAddrs, LocalhostResolvesToLoopbackWithThePort) {
  for (int form = 0; form < 2; ++form) {
    // Form 0 passes the port inside the text, form 1 as a number. A leading plus is accepted, so
    // "+80" must give the same port 80.
    auto r = form == 0 ? sa::to_socket_addrs("localhost:+80"_s) : sa::to_socket_addrs("localhost"_s, 80);
    if (r.is_err()) GTEST_SKIP() << "this machine does not resolve localhost: " << text(r.err());
    auto v = addrs_of(r);
    ASSERT_FALSE(v.empty());
    for (const SocketAddr& a : v) {
      EXPECT_EQ(a.port(), 80);
      // localhost may resolve to either family. IPv4 has a whole loopback range, IPv6 just the one
      // address.
      EXPECT_TRUE(a.is_ipv4() ? a.v4().ip.is_loopback() : a.v6().ip == quon::core::net::Ipv6Addr::LOCALHOST);
    }
  }
}

// Reports through its return value: 0 when all holds, 1 to 4 for the check that failed. The caller
// reads -1 as a refused namespace, so this function must not return it.
int lookup_without_network() {
  // The .invalid top-level domain is reserved and never resolves, so success would be wrong even
  // on a machine with a network.
  auto r = sa::lookup_host("quon-test.invalid"_s, 1);
  if (r.is_ok()) return 1;
  if (r.err().kind() != io::ErrorKind::Uncategorized && !r.err().raw_os_error().is_some()) return 2;
  // An error without an OS code must start with the lookup text. rfind with position 0 can match
  // only at the very start.
  if (!r.err().raw_os_error().is_some() && text(r.err()).rfind("failed to lookup address information: ", 0) != 0) return 3;
  // A connect through the same failing lookup reports that error, not "no addresses".
  auto c = TcpStream::connect("quon-test.invalid:1"_s);
  // The connect repeats the lookup, so the two errors are separate objects and their texts are
  // compared.
  return c.is_err() && text(c.err()) == text(r.err()) ? 0 : 4;
}

TEST(ToSocketAddrs, LookupFailsWithoutANetwork) {
  int rc = quon_net_test::in_new_netns(lookup_without_network);
  // The refusal is told apart from the failures 1 to 4, so such a machine skips the test instead
  // of failing it.
  if (rc == -1) GTEST_SKIP() << "this machine refuses new network namespaces";
  EXPECT_EQ(rc, 0);
}

TEST(Hostname, MatchesTheKernel) {
  // The zeroed buffer and the size one byte short keep the name terminated, even where the kernel
  // fills all the space it is given.
  char want[256] = {};
  ASSERT_EQ(::gethostname(want, sizeof want - 1), 0);
  auto h = quon::std::net::hostname::hostname();
  ASSERT_TRUE(h.is_ok());
  Slice<const u8> got = h.value().as_os_str().as_bytes();
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(got.ptr), got.len), want);
}

TEST(Tcp, DebugShowsAddressesAndDescriptor) {
  auto l = TcpListener::bind(loopback_v4());
  // The connection is never accepted, yet it has a peer address, because the kernel has already
  // completed the handshake.
  auto c = TcpStream::connect(l.value().local_addr().value());
  ASSERT_TRUE(c.is_ok());
  ::std::string s = quon_test::format_with(quon::std::net::tcp::debug_tcp_stream, c.value(), quon_test::Opts{});
  ::std::string want = "TcpStream { addr: " +
                       quon_test::format_with(quon::core::net::socket_addr::debug_socket_addr,
                                              c.value().local_addr().value(), quon_test::Opts{}) +
                       ", peer: " +
                       quon_test::format_with(quon::core::net::socket_addr::debug_socket_addr,
                                              l.value().local_addr().value(), quon_test::Opts{}) +
                       ", fd: " + ::std::to_string(c.value().as_raw_fd()) + " }";
  // The wanted text is put together from the stream's live addresses and descriptor, since ports
  // and descriptor numbers differ from run to run.
  EXPECT_EQ(s, want);
}

}  // namespace
