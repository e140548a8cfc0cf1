// Tour, child processes: a shell command's output, errors and exit status collected in one
// call, then a `sort` fed through its standard input while its output is read back.
#include <utility>

#include "quon_main.h"
#include "std/io/print.h"
#include "std/io/write.h"
#include "std/process.h"

using namespace quon;
using quon::std::ffi::os_str::OsStr;
using quon::std::process::Command, quon::std::process::Stdio;
// An exit status has no formatting trait of its own yet: it is given with its function.
using quon::core::fmt::format_args::arg, quon::std::process::display_exit_status;

static OsStr os(Str s) { return OsStr::from_str(s); }
static String text(Vec<u8> bytes) { return String::from_utf8_lossy_owned(::std::move(bytes)); }

static i32 program() {
  Command sh(os("sh"_s));
  sh.arg(os("-c"_s)).arg(os("echo \"hello from $0\"; echo 'something went wrong' >&2; exit 3"_s))
      .arg(os("the child"_s));
  auto out = sh.output().expect("running sh");
  print<"stdout: {}">(text(::std::move(out.stdout_)));
  print<"stderr: {}">(text(::std::move(out.stderr_)));
  println<"status: {}, code {:?}">(arg(&out.status, display_exit_status), out.status.code());

  Command sort(os("sort"_s));
  sort.env(os("LC_ALL"_s), os("C"_s)).stdin(Stdio::piped()).stdout(Stdio::piped());
  auto child = sort.spawn().expect("starting sort");
  Str lines = "pear\napple\nfig\n"_s;
  quon::std::io::write::write_all(*child.stdin_, Slice<const u8>{lines.bytes(), lines.len})
      .expect("feeding sort");
  auto sorted = ::std::move(child).wait_with_output().expect("waiting for sort");
  print<"sorted ({}):\n{}">(arg(&sorted.status, display_exit_status),
                            text(::std::move(sorted.stdout_)));
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
