// Loopback TCP through the library beside the plain C socket calls, in the same run:
// - echo: 64 KiB written and the same 64 KiB read back per iteration, against one echo
//   server thread (plain C) that both clients share, so only the client side differs;
// - connect + accept + close: one thread connects, accepts the connection on its own
//   listener and closes both ends.
// After the runs it prints "ratio quon/<peer> <case>: <quon time / peer time>".
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/net/socket_addr.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/net/tcp.h"
#include "ratio_reporter.h"

using namespace quon;
using quon::std::net::TcpListener;
using quon::std::net::TcpStream;

namespace {

// Each client writes the whole message before it reads anything back, so the echoed bytes wait in
// the socket buffers meanwhile. A much larger size could leave client and server both blocked in
// send.
constexpr usize MESSAGE = 64 * 1024;
// Both echo clients share these two buffers, so they touch the same memory. main fills g_out once,
// g_in is overwritten on every iteration, and the contents are not compared.
alignas(64) u8 g_out[MESSAGE];
alignas(64) u8 g_in[MESSAGE];

// A C echo server on 127.0.0.1: accepts connections one after the other and sends back
// whatever arrives until the peer closes.
struct EchoServer {
  int listen_fd = -1;
  // Kept in host byte order; a client that builds its own sockaddr_in must apply htons again.
  u16 port = 0;
  ::std::thread thread;

  // Binds to port 0, so the kernel picks a free port, which getsockname reads back. The socket is
  // listening before the thread starts, so a client may connect as soon as the constructor
  // returns. The thread captures this, so the object must stay at its address until it is
  // destroyed.
  EchoServer() {
    listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listen_fd, 16) != 0 ||
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ::std::perror("echo server");
      ::std::exit(1);
    }
    port = ntohs(a.sin_port);
    thread = ::std::thread([this] {
      // Static storage keeps 256 KiB off the thread's stack; only this one thread uses it.
      static char buf[256 * 1024];
      for (;;) {
        // A failed accept is the thread's only way out, and the destructor relies on it. Clients
        // are served one at a time, so a second connection waits in the backlog until the first
        // one closes.
        int c = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        for (;;) {
          ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          for (ssize_t off = 0; off < n;) {
            // send may take only part of the data, hence the offset. MSG_NOSIGNAL turns a vanished
            // peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t w = ::send(c, buf + off, usize(n - off), MSG_NOSIGNAL);
            if (w <= 0) break;
            off += w;
          }
        }
        ::close(c);
      }
    });
  }
  // shutdown wakes the thread blocked in accept4, which close alone would not do on Linux. The
  // join comes last and also waits for any connection still being served to end.
  ~EchoServer() {
    ::shutdown(listen_fd, SHUT_RDWR);
    ::close(listen_fd);
    thread.join();
  }
};

// Benchmark functions receive only the State, so the server reaches them through this pointer.
// main sets it before the runs.
EchoServer* g_echo = nullptr;

void BM_quon_echo(benchmark::State& state) {
  auto s = TcpStream::connect(core::net::SocketAddr(core::net::SocketAddrV4{core::net::Ipv4Addr::LOCALHOST, g_echo->port}));
  if (s.is_err()) {
    state.SkipWithError("connect");
    return;
  }
  for (auto _ : state) {
    if (quon::std::io::write::write_all(s.value(), Slice<const u8>{g_out, MESSAGE}).is_err() ||
        quon::std::io::read::read_exact(s.value(), Slice<u8>{g_in, MESSAGE}).is_err()) {
      state.SkipWithError("echo");
      return;
    }
  }
  // Counts one direction only: 64 KiB per iteration, although 128 KiB cross the loopback.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MESSAGE));
}

void BM_c_echo(benchmark::State& state) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(g_echo->port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("connect");
    return;
  }
  for (auto _ : state) {
    for (usize off = 0; off < MESSAGE;) {
      ssize_t w = ::send(fd, g_out + off, MESSAGE - off, MSG_NOSIGNAL);
      if (w <= 0) return state.SkipWithError("send");
      off += usize(w);
    }
    // TCP keeps no message boundaries, so the echo may arrive in pieces: 49152 bytes and then
    // 16384 bring off to 65536 and end the loop.
    for (usize off = 0; off < MESSAGE;) {
      ssize_t r = ::recv(fd, g_in + off, MESSAGE - off, 0);
      if (r <= 0) return state.SkipWithError("recv");
      off += usize(r);
    }
  }
  ::close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MESSAGE));
}

void BM_quon_connect_accept(benchmark::State& state) {
  auto l = TcpListener::bind(core::net::SocketAddr(core::net::SocketAddrV4{core::net::Ipv4Addr::LOCALHOST, 0}));
  if (l.is_err()) return state.SkipWithError("bind");
  core::net::SocketAddr at = l.value().local_addr().value();
  for (auto _ : state) {
    // The kernel completes the handshake through the listener's backlog, so connect returns before
    // accept is called and one thread can play both sides in turn.
    auto c = TcpStream::connect(at);
    auto a = l.value().accept();
    if (c.is_err() || a.is_err()) return state.SkipWithError("connect");
  }
}

void BM_c_connect_accept(benchmark::State& state) {
  int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(l, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(l, 128) != 0 ||
      ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return state.SkipWithError("bind");
  }
  for (auto _ : state) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int r;
    do r = ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    sockaddr_storage peer;
    // Reset on every pass because accept4 overwrites it with the length of the address it stored.
    socklen_t plen = sizeof peer;
    int s = ::accept4(l, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_CLOEXEC);
    if (r != 0 || s < 0) return state.SkipWithError("connect");
    ::close(c);
    ::close(s);
  }
  ::close(l);
}

}  // namespace

int main(int argc, char** argv) {
  ::memset(g_out, 'e', sizeof g_out);
  EchoServer echo;
  g_echo = &echo;
  benchmark::RegisterBenchmark("quon_echo_64k", BM_quon_echo)->MinTime(0.5);
  benchmark::RegisterBenchmark("c_echo_64k", BM_c_echo)->MinTime(0.5);
  // Closed connections linger in TIME_WAIT, so a fixed count bounds how many a run leaves behind,
  // where a time-based count would not.
  benchmark::RegisterBenchmark("quon_connect_accept", BM_quon_connect_accept)->Iterations(4000);
  benchmark::RegisterBenchmark("c_connect_accept", BM_c_connect_accept)->Iterations(4000);
  quon_bench::RatioReporter rep;
  bool ran = quon_bench::run(&argc, argv, rep);
  g_echo = nullptr;
  if (!ran) return 1;
  // The benchmark library appends the settings to the registered name, so these strings must
  // change together with MinTime and Iterations above.
  rep.ratio("c_socket_loop", "loopback echo 64 KiB", "quon_echo_64k/min_time:0.500", "c_echo_64k/min_time:0.500");
  rep.ratio("c_socket_calls", "connect + accept + close", "quon_connect_accept/iterations:4000",
            "c_connect_accept/iterations:4000");
  return 0;
}
