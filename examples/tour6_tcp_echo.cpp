// Tour, TCP: an echo server on the loopback address, on a port the kernel picks, serving
// one client from a thread; the client sends a line, closes its sending side and reads
// the echo to the end.
#include <utility>

#include "quon_main.h"
#include "std/io/print.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/net/tcp.h"
#include "std/thread.h"

using namespace quon;
using quon::std::net::TcpListener, quon::std::net::TcpStream;
namespace io = quon::std::io;

static i32 program() {
  TcpListener listener = TcpListener::bind("127.0.0.1:0"_s).expect("binding the listener");
  auto address = listener.local_addr().expect("the listener's address");
  println<"echo server on {}">(address);

  auto server = quon::std::thread::spawn([&listener] {
    auto [stream, peer] = listener.accept().expect("accepting");
    println<"server: connection from {}">(peer);
    u8 buf[256];
    for (usize echoed = 0;;) {
      usize n = stream.read(Slice<u8>{buf, sizeof buf}).expect("receiving");
      if (n == 0) return echoed;  // the client has closed its sending side
      io::write::write_all(stream, Slice<const u8>{buf, n}).expect("echoing");
      echoed += n;
    }
  });

  TcpStream client = TcpStream::connect(address).expect("connecting");
  Str line = "hello over loopback\n"_s;
  io::write::write_all(client, Slice<const u8>{line.bytes(), line.len}).expect("sending");
  client.shutdown(quon::std::net::tcp::Shutdown::Write).expect("closing the sending side");
  Vec<u8> reply;
  io::read::read_to_end(client, reply).expect("reading the echo");
  auto echoed = ::std::move(server).join();  // a panic's payload has no Debug to expect with
  if (echoed.is_err()) return 1;
  usize got = reply.len();
  print<"client got {} of {} bytes back: {}">(got, echoed.value(),
                                               String::from_utf8_lossy_owned(::std::move(reply)));
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
