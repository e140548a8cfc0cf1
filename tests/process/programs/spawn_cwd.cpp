// Spawns "/bin/pwd" with the working directory "/" and reports "route:<fork|posix>" and
// "out:<what pwd printed>" on fd 1. argv[1] "hide" hides the C library from the
// optional-entry lookup before the spawn, so the chdir file action of posix_spawn looks
// absent; "show" leaves it visible.
#include "hide_libc.h"
#include "program.h"
#include "spawn_counters.h"
#include "std/process.h"

bool hide_libc::enabled = false;

static quon::i32 body() {
  namespace q = quon;
  hide_libc::enabled = prog::arg_is(1, "hide");
  auto os = [](const char* s) {
    return q::std::ffi::os_str::OsStr::from_bytes(q::Slice<const q::u8>{reinterpret_cast<const q::u8*>(s), strlen(s)});
  };
  q::std::process::Command c(os("/bin/pwd"));
  c.current_dir(q::std::path::Path::from_os_str(os("/")));
  auto r = c.output();
  hide_libc::enabled = false;
  prog::say(1, "route:");
  prog::say(1, spawn_route_taken());
  prog::say(1, "\n");
  if (r.is_err()) return 1;
  prog::say(1, "out:");
  const auto& out = r.value().stdout_;
  if (write(1, out.as_ptr(), out.len()) < 0) return 1;
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
