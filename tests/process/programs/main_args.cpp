// A program function that takes its arguments from the entry macro: the count, then each
// argument after the program's name in Debug form (platform strings keep any byte).
#include "program.h"
#include "std/env.h"
#include "std/io/print.h"

static quon::i32 body(quon::std::env::ArgsOs args) {
  quon::println<"{}">(args.len());
  (void)args.next();
  for (auto a = args.next(); a; a = args.next()) quon::println<"{:?}">(*a);
  return 3;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
