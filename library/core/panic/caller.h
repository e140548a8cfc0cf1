// The caller's source position, taken in a defaulted parameter: `Caller c = QUON_CALLER`
// makes `c` the position of the call, not of the callee. The conveniences that panic on the
// caller's behalf (`Option::unwrap`, `Result::expect`...) take one and turn it into a
// `Location` only on their cold path, so the hot path passes a single word.
//
// Invariants: `file_name()` is a NUL-terminated string with static storage; line and column
// are those of the call expression.
//
//   T unwrap(panic::Caller caller = QUON_CALLER);
#pragma once

#include <source_location>

#include "core/types.h"

namespace quon::core::panic {

#if defined(__clang__) && !__has_builtin(__builtin_source_location)
// Without the source-location builtin the three parts travel separately.
struct Caller {
  const char* file_;
  u32 line_;
  u32 column_;
  static constexpr Caller current(const char* f = __builtin_FILE(), u32 l = __builtin_LINE(),
                                  u32 c = __builtin_COLUMN()) {
    return Caller{f, l, c};
  }
  constexpr const char* file_name() const { return file_; }
  constexpr u32 line() const { return line_; }
  constexpr u32 column() const { return column_; }
};
#define QUON_CALLER ::quon::core::panic::Caller::current()
#else
using Caller = ::std::source_location;
#define QUON_CALLER ::std::source_location::current()
#endif

}  // namespace quon::core::panic
