/*
 * Ends a failed `Option` unwrap or expect in an unwinding panic; the `_at` forms first build a
 * `Location` from loose parts, then join the plain ones.
 */
#include "core/option/unwrap_failed.h"

#include "core/panicking.h"

namespace quon::core::option {

namespace {
constexpr Str UNWRAP_NONE = "called `Option::unwrap()` on a `None` value"_s;
}

void unwrap_failed(const Location* location) { panicking::panic(UNWRAP_NONE, location); }

void expect_failed(Str message, const Location* location) {
  panicking::panic(message, location);
}

void unwrap_failed_at(const char* file, u32 line, u32 col) {
  // The callee never returns, so this local stays alive while the panic is reported.
  const Location location{Str::from_cstr(file), line, col};
  unwrap_failed(&location);
}

void expect_failed_at(const char* message, usize len, const char* file, u32 line, u32 col) {
  const Location location{Str::from_cstr(file), line, col};
  expect_failed(Str{message, len}, &location);
}

}  // namespace quon::core::option
