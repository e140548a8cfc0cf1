// Tour, Unix sockets: a listener on a socket file hands an open descriptor to its client.
// The server writes a file, opens it and removes its name, then sends the descriptor; the
// client reads the contents through the descriptor it received, although no path to the
// file is left.
#include <utility>

#include "quon_main.h"
#include "std/env.h"
#include "std/fs.h"
#include "std/io/print.h"
#include "std/io/read.h"
#include "std/os/unix/net/listener.h"
#include "std/process.h"
#include "std/thread.h"

using namespace quon;
using quon::std::os::unix::net::UnixListener, quon::std::os::unix::net::UnixStream;
using quon::std::os::unix::net::ancillary::SocketAncillary;
using quon::std::path::Path, quon::std::path::PathBuf;
using quon::std::sys::fd::unix::FileDesc, quon::std::sys::fd::unix::IoSlice;
using quon::std::sys::fd::unix::IoSliceMut;
namespace fs = quon::std::fs;

static i32 program() {
  u32 pid = quon::std::process::id();
  String socket_name = format<"tour-{}.sock">(pid), file_name = format<"tour-{}.txt">(pid);
  PathBuf socket = quon::std::env::temp_dir().join(Path::new_(socket_name.as_str()));
  PathBuf secret = quon::std::env::temp_dir().join(Path::new_(file_name.as_str()));
  UnixListener listener = UnixListener::bind(socket).expect("binding the socket");

  auto server = quon::std::thread::spawn([&] {
    UnixStream client = listener.accept().expect("accepting").stream;
    Str note = "only the descriptor knows\n"_s;
    fs::write(secret, Slice<const u8>{note.bytes(), note.len}).expect("writing the file");
    fs::File file = fs::File::open(secret).expect("opening the file");
    fs::remove_file(secret).expect("removing its name");
    u8 space[64], tag = 'F';
    SocketAncillary fds = SocketAncillary::new_(Slice<u8>{space, sizeof space});
    i32 raw = file.as_raw_fd();
    if (!fds.add_fds(Slice<const i32>{&raw, 1})) return;  // 64 bytes hold one easily
    IoSlice part = IoSlice::of(Slice<const u8>{&tag, 1});
    client.send_vectored_with_ancillary(Slice<IoSlice>{&part, 1}, fds).expect("sending");
  });

  UnixStream stream = UnixStream::connect(socket).expect("connecting");
  auto peer = stream.peer_cred().expect("the peer's credentials");
  println<"peer is this process: {}">(peer.pid.unwrap_or(0) == i32(pid));
  u8 space[64], tag = 0;
  SocketAncillary received = SocketAncillary::new_(Slice<u8>{space, sizeof space});
  IoSliceMut part = IoSliceMut::of(Slice<u8>{&tag, 1});
  stream.recv_vectored_with_ancillary(Slice<IoSliceMut>{&part, 1}, received).expect("receiving");
  for (auto messages = received.messages(); auto m = messages.next();) {
    if (m->is_err()) continue;  // neither descriptors nor credentials
    for (auto fds = m->value().rights(); auto fd = fds.next();) {
      FileDesc file = FileDesc::from_raw_fd(*fd);  // ours now; closed when it goes
      Vec<u8> contents;
      quon::std::io::read::read_to_end(file, contents).expect("reading through it");
      String text = String::from_utf8_lossy_owned(::std::move(contents));
      print<"got '{}' with a descriptor; it reads: {}">(char32_t(tag), text);
    }
  }
  println<"the file's name is gone: {}">(!secret.exists());
  if (::std::move(server).join().is_err()) return 1;
  fs::remove_file(socket).expect("removing the socket file");
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
