// Raises a fatal runtime error: argv[1] "literal" through QUON_RTABORT, "fmt" through
// rtabort_fmt with one argument between two pieces.
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "program.h"
#include "std/rt/fatal.h"

static quon::i32 body() {
  using namespace quon;
  if (prog::arg_is(1, "literal")) QUON_RTABORT("initialization or cleanup bug");
  static const Str pieces[] = {"fatal runtime error: failed to initiate panic, error "_s,
                               ", aborting\n"_s};
  Str reason = "5"_s;
  core::fmt::FormatArgument args[] = {
      core::fmt::FormatArgument::from_value(&reason, &core::fmt::display_str)};
  core::fmt::Arguments a = core::fmt::Arguments::new_v1(pieces, args);
  quon::std::rt::rtabort_fmt(&a);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
