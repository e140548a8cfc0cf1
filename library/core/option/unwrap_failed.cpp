/*
 * Turns a failed unwrap or expect into an unwinding panic that reports the location passed in by
 * the caller.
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

}  // namespace quon::core::option
