// Ends the process through `std::process::exit` with a chosen code (argv[1], default 3):
// the runtime cleanup runs, then the exit guard, then glibc `exit`. The statement after
// the call is never reached.
//
//   $ exit_with 7; echo $?
//   leaving with exit code 7
//   7
#include <stdlib.h>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "quon_main.h"
#include "std/process.h"
#include "std/sys/args/unix.h"
#include "stdout_sink.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;

namespace {

i32 program() {
  namespace args = quon::std::sys::args::unix::imp;
  i32 code = 3;
  if (args::ARGC.load() > 1) code = i32(atoi(reinterpret_cast<const char*>(args::ARGV.load()[1])));
  Args<"leaving with exit code {}\n"> m{arg(&code, &num::display_i32)};
  (void)print(m.get());
  quon::std::process::exit(code);
  return 0;  // not reached
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
