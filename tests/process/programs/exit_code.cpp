// Returns the code given as argv[1] from main; "exit" as argv[2] uses std::process::exit
// instead, "exit_process" goes through ExitCode (the code taken modulo 256).
#include "program.h"
#include "std/process.h"

static quon::i32 body() {
  quon::i32 code = quon::i32(prog::arg_int(1, 0));
  if (prog::arg_is(2, "exit")) quon::std::process::exit(code);
  if (prog::arg_is(2, "exit_process")) quon::std::process::ExitCode{quon::u8(code)}.exit_process();
  return code;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
