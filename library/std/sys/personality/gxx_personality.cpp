// The routine the compiler names in the unwind information of the library's own C++
// frames. In the shared object that name is ours and hidden: it forwards to
// `quon_eh_personality`, which reads the same tables, so our destructors run while a panic
// passes through and the object needs no C++ runtime.
//
// This file goes into the shared object only, never into the layer objects: an executable
// that links the layers beside the C++ runtime (the unit tests, beside GoogleTest) must keep
// the runtime's routine for its own frames, whose catch clauses match exception types,
// which ours does not do. There the library's frames use the runtime's routine too, which
// also runs cleanups for a foreign (Quon) exception.
#include "std/sys/personality/eh_personality.h"

namespace unwind = quon::std::sys::pal::unix::unwind;

extern "C" [[gnu::visibility("hidden")]] unwind::ReasonCode __gxx_personality_v0(
    quon::i32 version, unwind::Action actions, unwind::ExceptionClass exception_class,
    unwind::UnwindException* exception, unwind::UnwindContext* context) {
  return quon_eh_personality(version, actions, exception_class, exception, context);
}
