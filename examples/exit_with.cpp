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
#include "std/io/stdio.h"
#include "std/process.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;
using quon::std::io::stdio::_print;  // standard output, line-buffered; panics if it fails

namespace {

i32 code = 3;

i32 program() {
  Args<"leaving with exit code {}\n"> m{arg(&code, &num::display_i32)};
  _print(m.get());
  quon::std::process::exit(code);
  return 0;  // not reached
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) code = i32(atoi(argv[1]));
  return quon::support::quon_main(argc, argv, program, quon::std::rt::sigpipe::DEFAULT);
}
