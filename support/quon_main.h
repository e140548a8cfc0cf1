// How a compiled Quon executable enters the runtime, for the example and test programs
// that stand in for compiled code.
//
// The compiler wraps the program's main function into a callable (a data pointer and a
// `FnVTable<i32>` whose `call` returns the exit code) and emits a C `main` that passes
// it, argc, argv and the program's SIGPIPE policy to `std::rt::lang_start_internal`;
// whatever that returns is main's return value, and glibc's start code exits with it.
// `quon_main` does exactly that for a C++ function or callable. The program's function
// takes nothing, or the program's arguments as `std::env::Args` (text; a non-UTF-8
// argument panics when taken) or `std::env::ArgsOs` (platform strings), read after
// start-up recorded them.
//
//   static quon::i32 program() { return 0; }
//   QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
//   static quon::i32 tool(quon::std::env::Args args) { ... args.next() ... }
#pragma once

#include <type_traits>
#include <utility>

#include "core/dynamic.h"
#include "core/types.h"
#include "std/env.h"
#include "std/rt.h"
#include "std/sys/backtrace.h"

namespace quon::support {

// Runs `f()` (returning the exit code as i32) as the program's main.
template <class F>
int quon_main(int argc, char** argv, F& f, u8 sigpipe) {
  static constexpr FnVTable<i32> TABLE{
      core::dynamic::header_of<F>(),
      // Compiled code runs main inside the frame where short backtraces stop.
      [](void* self) -> i32 {
        struct Run {
          F* f;
          i32 code;
        } run{static_cast<F*>(self), 0};
        std::sys::backtrace::__quon_begin_short_backtrace(
            [](void* r) {
              Run& run = *static_cast<Run*>(r);
              F& program = *run.f;
              if constexpr (::std::is_invocable_v<F&, std::env::Args>)
                run.code = i32(program(std::env::args()));
              else if constexpr (::std::is_invocable_v<F&, std::env::ArgsOs>)
                run.code = i32(program(std::env::args_os()));
              else
                run.code = i32(program());
            },
            &run);
        return run.code;
      },
  };
  isize code = std::rt::lang_start_internal(std::rt::MainFn{&f, &TABLE}, isize(argc),
                                            reinterpret_cast<const u8* const*>(argv), sigpipe);
  return int(code);
}

// The same for a plain function.
inline int quon_main(int argc, char** argv, i32 (*program)(), u8 sigpipe) {
  auto call = [program] { return program(); };
  return quon_main(argc, argv, call, sigpipe);
}
inline int quon_main(int argc, char** argv, i32 (*program)(std::env::Args), u8 sigpipe) {
  auto call = [program](std::env::Args a) { return program(::std::move(a)); };
  return quon_main(argc, argv, call, sigpipe);
}
inline int quon_main(int argc, char** argv, i32 (*program)(std::env::ArgsOs), u8 sigpipe) {
  auto call = [program](std::env::ArgsOs a) { return program(::std::move(a)); };
  return quon_main(argc, argv, call, sigpipe);
}

}  // namespace quon::support

// Defines the executable's `main` for a program function `i32 fn()`.
#define QUON_MAIN(fn, sigpipe)                                     \
  int main(int argc, char** argv) {                                \
    return ::quon::support::quon_main(argc, argv, &(fn), (sigpipe)); \
  }
