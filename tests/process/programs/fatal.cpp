// Raises a fatal runtime error: argv[1] "literal" through QUON_RTABORT, "fmt" through
// rtabort_fmt with one argument between two pieces.
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "program.h"
#include "std/rt/fatal.h"

static quon::i32 body() {
  using namespace quon;
  if (prog::arg_is(1, "literal")) QUON_RTABORT("initialization or cleanup bug");
  namespace fa = core::fmt::format_args;
  Str reason = "5"_s;
  fa::Args<"fatal runtime error: failed to initiate panic, error {}, aborting\n"> a{
      fa::arg(&reason, &core::fmt::display_str)};
  quon::std::rt::rtabort_fmt(a.get());
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
