// The panics of `Option`'s unwrapping: `unwrap` on a `None`, and `expect` with the caller's
// message. Out of line and cold, so the inline fast path of an unwrap stays one test.
//
//   if (opt.is_none()) core::option::unwrap_failed(QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"
#include "core/str.h"

namespace quon::core::option {

// "called `Option::unwrap()` on a `None` value".
[[noreturn, gnu::cold]] QUON_EXPORT void unwrap_failed(const Location* location);
// Panics with `message` as it is.
[[noreturn, gnu::cold]] QUON_EXPORT void expect_failed(Str message, const Location* location);

// The same with the position in parts, for the inline `unwrap`/`expect` of `Option`, which
// cannot see `Location` (core/option.h is below it).
[[noreturn, gnu::cold]] QUON_EXPORT void unwrap_failed_at(const char* file, u32 line, u32 col);
[[noreturn, gnu::cold]] QUON_EXPORT void expect_failed_at(const char* message, usize len,
                                                          const char* file, u32 line, u32 col);

}  // namespace quon::core::option
