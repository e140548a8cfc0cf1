// The runtime frame around a Quon program: `lang_start_internal` is what the executable's
// `main` calls; it prepares the process, runs the program's main under a panic guard, runs
// the one-time cleanup and returns the exit code. `cleanup` is shared with
// `std::process::exit`, and `CLEANUP` makes it run once whichever path gets there first.
//
// Exit codes: whatever main returned; 101 when main panicked; an abort (SIGABRT) when
// start-up, cleanup or the exit guard panicked.
//
//   FnVTable<i32> table{{nullptr, 0, 1}, [](void*) { return 0; }};
//   return int(std::rt::lang_start_internal({nullptr, &table}, argc, argv, 0));
#pragma once

#include "alloc/boxed.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/panic/panic_payload.h"
#include "core/types.h"
#include "std/sync/once.h"
#include "std/sys/pal/unix/init.h"

namespace quon::std::rt {

// The program's main, already wrapped so that calling it returns the exit code.
using MainFn = DynRef<FnVTable<i32>>;

namespace sigpipe = sys::pal::unix::sigpipe;

// argc and argv as the executable's `main` received them; `sigpipe` is the policy the
// program was compiled with (sigpipe::DEFAULT .. sigpipe::SIG_DEFAULT).
QUON_EXPORT isize lang_start_internal(MainFn main, isize argc, const u8* const* argv, u8 sigpipe);

// Runs the runtime cleanup unless it has already run.
QUON_EXPORT void cleanup();

// A panic escaped start-up, cleanup or the exit guard: the payload is leaked (dropping it
// could panic again), "initialization or cleanup bug" is reported, the process aborts.
[[noreturn, gnu::cold]] void handle_rt_panic(::quon::alloc::boxed::AnyBox payload);

extern constinit sync::once::Once CLEANUP;

}  // namespace quon::std::rt
