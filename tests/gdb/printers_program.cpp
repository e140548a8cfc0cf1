// A program that holds one value of each type the debugger's printers know, then panics:
// the printer test stops it at the panic and prints the values from this frame. Built
// without optimisation, so every local is still in its slot there.
#include "alloc/ffi/c_str.h"
#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/ffi/c_str.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/result.h"
#include "core/time.h"
#include "quon_main.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/path.h"
#include "std/thread/current.h"
#include "std/thread/thread.h"

using namespace quon;
namespace io = quon::std::io;
using quon::core::ffi::c_str::CStr;
using quon::core::time::Duration;
using quon::std::path::Path;
using quon::std::path::PathBuf;
using quon::std::thread::Thread;
using quon::std::thread::ThreadId;

namespace {

[[gnu::noinline]] i32 inspect() {
  Str text = "caf\xc3\xa9 \"q\""_s;
  String owned = String::from("owned\ttext"_s);
  Vec<u32> squares;
  for (u32 i = 1; i <= 3; ++i) squares.push(i * i);
  Vec<u32> empty;
  Option<u32> some = 7u;
  Option<Str> none = None;
  core::Result<u32, Str> ok = Ok(42u);
  core::Result<u32, Str> err = Err("bad input"_s);
  static const u8 bytes[] = {'c', '-', 's', 't', 'r', 0};
  CStr c_str = CStr::from_bytes_with_nul_unchecked(Slice<const u8>{bytes, sizeof bytes});
  alloc::ffi::c_str::CString c_string = static_cast<alloc::ffi::c_str::CString&&>(
      alloc::ffi::c_str::CString::new_("owned c"_s).value());
  Duration seconds = Duration::from_millis(1500);
  Duration micros = Duration{0, 250000};
  Duration zero = Duration{0, 0};
  io::Error os = io::Error::from_raw_os_error(2);
  io::Error simple = io::Error::from(io::ErrorKind::WouldBlock);
  io::Error fixed = io::Error::from_static(&io::error::const_error::READ_EXACT_EOF);
  io::Error custom = io::Error::new_(io::ErrorKind::Other, "it broke"_s);
  Path path = Path::new_("/tmp/quon"_s);
  PathBuf joined = path.join(Path::new_("data.txt"_s));
  Thread main = quon::std::thread::current::current();
  Thread worker = Thread::new_(ThreadId::new_(), Option<Str>("worker"_s));
  core::panicking::panic("stopped for the debugger"_s, QUON_HERE);
}

i32 program() { return inspect(); }

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
