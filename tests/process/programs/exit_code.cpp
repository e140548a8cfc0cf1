// Returns the code given as argv[1] from main; "exit" as argv[2] uses std::process::exit
// instead, "exit_process" goes through ExitCode (the code taken modulo 256). An on_exit
// handler reports on fd 1 the status glibc `exit` was given, as "exit:<n>\n" (signed), which
// is wider than what the wait status keeps.
#include <stdlib.h>

#include "program.h"
#include "std/process.h"

static void report(int status, void*) {
  prog::say(1, status < 0 ? "exit:-" : "exit:");
  prog::say_num(1, status < 0 ? 0ull - (unsigned long long)(long long)status : (unsigned long long)status);
  prog::say(1, "\n");
}

static quon::i32 body() {
  on_exit(report, nullptr);
  quon::i32 code = quon::i32(prog::arg_int(1, 0));
  if (prog::arg_is(2, "exit")) quon::std::process::exit(code);
  if (prog::arg_is(2, "exit_process")) quon::std::process::ExitCode{quon::u8(code)}.exit_process();
  return code;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
