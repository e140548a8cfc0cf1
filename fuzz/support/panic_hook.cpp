// The panic handler of the fuzz targets. The std layer, which owns the real handler, is not
// in the fuzz build; and a target only feeds well-formed input, so any panic of the code
// under test is a finding: it is printed with its message and location, then the process
// aborts, which the fuzzer records as a crash with the input that caused it.
#include <cstdio>
#include <cstdlib>

#include "core/panic/panic_info.h"
#include "support/recording_sink.h"

extern "C" [[noreturn]] void quon_begin_unwind(const quon::core::panic::PanicInfo* info) {
  quon::fuzz::RecordingSink text;
  quon::core::fmt::Formatter f(text.as_write());
  quon::core::panic::panic_info::display_panic_info(info, &f);
  ::std::fprintf(stderr, "fuzz: the code under test panicked: %s\n", text.output().c_str());
  ::std::abort();
}
