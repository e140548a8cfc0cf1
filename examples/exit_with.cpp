// Ends the process through `std::process::exit` with a chosen code (argv[1], default 3):
// the runtime cleanup runs, then the exit guard, then glibc `exit`. The statement after
// the call is never reached.
//
//   $ exit_with 7; echo $?
//   leaving with exit code 7
//   7
#include <stdlib.h>

#include "core/fmt/arguments.h"
#include "core/fmt/num.h"
#include "quon_main.h"
#include "std/process.h"
#include "std/sys/args/unix.h"
#include "stdout_sink.h"

using namespace quon;
using namespace quon::core::fmt;

namespace {

i32 program() {
  namespace args = quon::std::sys::args::unix::imp;
  i32 code = 3;
  if (args::ARGC.load() > 1) code = i32(atoi(reinterpret_cast<const char*>(args::ARGV.load()[1])));
  static const Str pieces[] = {"leaving with exit code "_s, "\n"_s};
  FormatArgument a[] = {FormatArgument::from_value(&code, &num::display_i32)};
  (void)print(Arguments::new_v1(pieces, a));
  quon::std::process::exit(code);
  return 0;  // not reached
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
