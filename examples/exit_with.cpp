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
#include "stdout_sink.h"

using namespace quon;
using namespace quon::core::fmt;

namespace {

i32 code = 3;

i32 program() {
  static const Str pieces[] = {"leaving with exit code "_s, "\n"_s};
  FormatArgument a[] = {FormatArgument::from_value(&code, &num::display_i32)};
  (void)print(Arguments::new_v1(pieces, a));
  quon::std::process::exit(code);
  return 0;  // not reached
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) code = i32(atoi(argv[1]));
  return quon::support::quon_main(argc, argv, program, quon::std::rt::sigpipe::DEFAULT);
}
