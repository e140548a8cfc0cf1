// Adds the integers given as arguments. Exit codes: 0 the sum was printed, 1 an argument
// is not a number (the parse error says why), 2 no arguments.
//
//   $ sum_args 40 2      $ sum_args 4x          $ sum_args
//   42                   sum: '4x' is not a     usage: sum NUMBER...
//                        number: invalid digit found in string
#include "core/num.h"
#include "quon_main.h"
#include "std/io/print.h"

using namespace quon;

static i32 program(quon::std::env::Args args) {
  (void)args.next();  // the program's own name
  if (args.len() == 0) {
    eprintln<"usage: sum NUMBER...">();
    return 2;
  }
  i64 sum = 0;
  for (Option<String> a = args.next(); a; a = args.next()) {
    auto n = core::num::i64_from_ascii_radix(a->as_str().bytes(), a->len(), 10);
    if (n.is_err()) {
      eprintln<"sum: '{}' is not a number: {}">(*a, n.err());
      return 1;
    }
    sum += n.value();
  }
  println<"{}">(sum);
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
