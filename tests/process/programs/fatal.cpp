// Raises a fatal runtime error: argv[1] "literal" through QUON_RTABORT, "fmt" through
// rtabort_fmt with one argument between two pieces.
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "program.h"
#include "support/library_symbol.h"

// The fatal-error writer is internal (no compiled program calls it); take it from the
// library's symbol table.
static quon::i32 body() {
  using namespace quon;
  using Literal = void(Str);
  using Formatted = void(const core::fmt::Arguments*);
  if (prog::arg_is(1, "literal")) {
    quon_test::library_function<Literal>("_ZN4quon3std2rt15rtabort_literalENS_4core3str3StrE")(
        Str::lit("fatal runtime error: initialization or cleanup bug, aborting\n"));
    abort();
  }
  namespace fa = core::fmt::format_args;
  Str reason = "5"_s;
  fa::Args<"fatal runtime error: failed to initiate panic, error {}, aborting\n"> a{
      fa::arg(&reason, &core::fmt::display_str)};
  quon_test::library_function<Formatted>(
      "_ZN4quon3std2rt11rtabort_fmtEPKNS_4core3fmt9ArgumentsE")(a.get());
  abort();
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
