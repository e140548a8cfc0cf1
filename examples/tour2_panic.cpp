// Tour, panics: `expect` on a failed parse panics at the caller's line; `catch_unwind`
// turns the first panic into a value, the second ends the program with status 101. The
// demo runs it with QUON_BACKTRACE=1, so the report shows the frames that led there.
#include "core/num.h"
#include "quon_main.h"
#include "std/io/print.h"
#include "std/panic.h"
#include "std/panicking.h"

using namespace quon;

static u32 parse_port(Str text) {
  return core::num::u32_from_ascii_radix(text.bytes(), text.len, 10).expect("a port number");
}

static u32 load_settings(Str port) {
  u32 value = parse_port(port);
  println<"port {} accepted">(value);
  return value;
}

static i32 program() {
  load_settings("8080"_s);
  auto caught = quon::std::panic::catch_unwind([] { return load_settings("80x"_s); });
  if (caught.is_err())
    println<"recovered from: {}">(quon::std::panicking::payload_as_str(caught.err().get()));
  load_settings("99999999999"_s);
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
