// The personality routine of every Quon frame, and of the library's own C++ frames.
//
// The unwinder calls `quon_eh_personality` once per frame and phase. It reads the frame's
// exception table (lsda.h) and answers: continue unwinding, a handler was found
// (search phase), or install the landing pad (cleanup phase, with the exception in eax
// and 0 in edx). It never looks at the exception's class: cleanups run for foreign
// exceptions too, and the catch frame rejects them later. A malformed table is a fatal
// phase-1 error in either phase; a frame that must not unwind fails the search phase.
//
// The library is C++ without a C++ runtime: the compiler names `__gxx_personality_v0`
// in our own frames' unwind information, and inside the shared object that symbol is a
// hidden forwarder to this routine (gxx_personality.cpp), so our destructors run while a
// panic passes through.
#pragma once

#include "core/export.h"
#include "core/types.h"
#include "std/sys/pal/unix/unwind.h"

extern "C" QUON_EXPORT quon::std::sys::pal::unix::unwind::ReasonCode quon_eh_personality(
    quon::i32 version, quon::std::sys::pal::unix::unwind::Action actions,
    quon::std::sys::pal::unix::unwind::ExceptionClass exception_class,
    quon::std::sys::pal::unix::unwind::UnwindException* exception,
    quon::std::sys::pal::unix::unwind::UnwindContext* context);
