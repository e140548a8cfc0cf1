// Storage of the program's arguments exactly as the process received them: the count and
// the NUL-terminated vector of NUL-terminated byte strings. They are captured by an entry
// in the shared object's initialiser array, which the dynamic loader calls with main's
// (argc, argv, envp) before any program code runs (so even programs that never pass
// through start-up have them), and stored again by start-up. Never copied, never freed.
//
//   isize n = imp::ARGC.load(std::memory_order_relaxed);
//   const u8* const* v = imp::ARGV.load(std::memory_order_relaxed);
#pragma once

#include <atomic>

#include "core/types.h"

namespace quon::std::sys::args::unix::imp {

// Written on the first thread before any other exists; relaxed is all readers need.
extern constinit ::std::atomic<isize> ARGC;
extern constinit ::std::atomic<const u8* const*> ARGV;

// Start-up's store of the arguments.
void init(isize argc, const u8* const* argv);

// The initialiser-array entry: one function pointer and nothing else.
struct ArgvInitArray {
  using InitFn = void (*)(int argc, char** argv, char** envp);
  InitFn entry;
  // Stores argc and argv; envp is ignored. No allocation, no validation.
  static void init_wrapper(int argc, char** argv, char** envp);
};
static_assert(sizeof(ArgvInitArray) == sizeof(void*));

extern const ArgvInitArray ARGV_INIT_ARRAY;

}  // namespace quon::std::sys::args::unix::imp
