// Typed format arguments over the library's own types, and the one-line print and format
// entry points.
#include "std/io/print.h"

#include <gtest/gtest.h>

#include <string>

#include "alloc/ffi/c_str.h"
#include "core/net/socket_addr.h"
#include "core/time.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"
#include "std/env.h"
#include "std/fs.h"
#include "std/os/unix/process.h"
#include "std/path.h"
#include "std/process.h"

using namespace quon;
namespace io = quon::std::io;
using quon::alloc::ffi::c_str::CString;
using quon::core::net::socket_addr::SocketAddrV4;
using quon::core::time::Duration;
using quon::std::ffi::os_str::OsStr;
using quon::std::ffi::os_str::OsString;
using quon::std::path::Path;
using quon::std::path::PathBuf;

namespace {

::std::string str_of(const String& s) { return ::std::string(s.as_str().ptr, s.len()); }

// What `f` printed to this thread's standard output, through the output capture.
template <class F>
::std::string printed(F&& f) {
  // The capture receives a clone that shares one buffer with sink, so the text can still be read
  // through sink after the capture has been taken away.
  io::stdio::LocalStream sink = io::stdio::LocalStream::make();
  (void)io::stdio::set_output_capture(Option<io::stdio::LocalStream>(sink.clone()));
  // Only output written by this thread between the two set_output_capture calls reaches the
  // buffer, so f has to print on the calling thread.
  f();
  (void)io::stdio::set_output_capture(None);
  // The bytes are read under the stream's lock, and the guard must outlive the copy into the
  // returned string, since as_slice points into the buffer it guards.
  auto g = sink->lock();
  return ::std::string(reinterpret_cast<const char*>(g->as_slice().ptr), g->len());
}

}  // namespace

TEST(TypedArgs, LibraryTypes) {
  String s = String::from("text"_s);
  // The length is given by hand: c, the quote and s make 3 bytes. The quote inside is there to
  // show that the debug form escapes it.
  CString c = CString::new_(Slice<const u8>{reinterpret_cast<const u8*>("c\"s"), 3}).unwrap();
  OsStr os = OsStr::from_str("os"_s);
  OsString owned = OsString(Vec<u8>());
  PathBuf pb = PathBuf::from_str("/tmp/x y"_s);
  io::Error not_found = io::Error::from(io::ErrorKind::NotFound);
  // Code 2 is ENOENT on Linux. The wanted text shows the kind and the message both derived from
  // that number alone.
  io::Error os_err = io::Error::from_raw_os_error(2);
  Vec<Str> words;
  words.push("a"_s);
  words.push("b"_s);
  io::Result<u32> ok = Ok(u32(3));
  io::Result<u32> err = Err(io::Error::from(io::ErrorKind::NotFound));
  struct Row {
    String got;
    const char* want;
  };
  // Plain {} writes bare text while {:?} adds quotes and escapes. In the first row {:>6} pads the
  // 4 characters of "text" with 2 spaces on the left, and the closing bar would expose padding on
  // the wrong side.
  Row rows[] = {
      {format<"{} {:?} {:>6}|">(s, s, s), "text \"text\"   text|"},
      {format<"{:?} {:?}">(c, c.as_c_str()), "\"c\\\"s\" \"c\\\"s\""},
      {format<"{} {:?} [{}] {:?}">(os, os, owned, owned), "os \"os\" [] \"\""},
      {format<"{} {:?} {}">(Path::new_("/etc"_s), pb, pb.as_path().display()),
       "/etc \"/tmp/x y\" /tmp/x y"},
      {format<"{} | {:?} | {:?}">(not_found, not_found, io::ErrorKind::PermissionDenied),
       "entity not found | Kind(NotFound) | PermissionDenied"},
      {format<"{:?}">(os_err),
       "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
      {format<"{:?} {:?}">(Duration::from_millis(1500), Duration::from_micros(7)), "1.5s 7µs"},
      {format<"{:?} {:?} {:?}">(words, Vec<u8>(), Option<String>(String::from("s"_s))),
       "[\"a\", \"b\"] [] Some(\"s\")"},
      {format<"{:?} {:?}">(ok, err), "Ok(3) Err(Kind(NotFound))"},
      {format<"{:#?}">(words), "[\n    \"a\",\n    \"b\",\n]"},
      {format<"{} {:?}">(SocketAddrV4{core::net::Ipv4Addr::new_(127, 0, 0, 1), 80},
                         core::net::Ipv4Addr::new_(10, 0, 0, 2)),
       "127.0.0.1:80 10.0.0.2"},
  };
  for (usize i = 0; i < ::std::size(rows); ++i) EXPECT_EQ(str_of(rows[i].got), rows[i].want) << i;
}

TEST(Print, OneLineFormsWriteOneRecord) {
  Vec<u32> v;
  v.push(1);
  v.push(2);
  // Only println ends a line, so the "0xff" and "|" of the two print calls and the newline of the
  // empty println join into one second line.
  EXPECT_EQ(printed([&] {
              println<"{} items, {:?}">(v.len(), "last"_s);
              print<"{:#x}">(u32(255));
              print<"|">();
              println<"">();
            }),
            "2 items, \"last\"\n0xff|\n");
  // Computed temporaries live through the call, whatever their size.
  EXPECT_EQ(str_of(format<"{}-{}">(String::from("tmp"_s), U128{3, 0})), "tmp-3");
  EXPECT_EQ(str_of(format<"plain">()), "plain");
}

// The types that landed beside the typed path map to their formatting functions too.
TEST(TypedArgs, ProcessFileAndEnvironmentTypes) {
  // In a Unix wait status the low 7 bits hold the signal and the next byte the exit code. So
  // 0x0009 is death by signal 9, and 0x0100 is exit code 1, which the debug row prints raw as 256.
  auto status = quon::std::os::unix::process::from_raw(0x0009);
  auto exited = quon::std::os::unix::process::from_raw(0x0100);
  quon::std::fs::OpenOptions opts;
  quon::std::env::SplitPaths split = quon::std::env::split_paths(OsStr::from_str("a:b"_s));
  struct Row {
    String got;
    const char* want;
  } rows[] = {
      {format<"{} | {}">(status, exited), "signal: 9 (SIGKILL) | exit status: 1"},
      {format<"{:?}">(exited), "ExitStatus(unix_wait_status(256))"},
      {format<"{:?}">(split), "SplitPaths { .. }"},
  };
  for (usize i = 0; i < ::std::size(rows); ++i) EXPECT_EQ(str_of(rows[i].got), rows[i].want) << i;
  // The test pins no text for the options, only that a debug form exists and writes something.
  EXPECT_FALSE(str_of(format<"{:?}">(opts)).empty());
}
