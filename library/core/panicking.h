// The entry points of panicking: every broken contract in the library and in compiled
// programs ends in one of these. Each is cold and never returns.
//
// Messages are fixed; "location" is the caller's `Location` where the function tracks its
// caller. The unwinding ones raise a panic that `catch_unwind` can stop; the non-unwinding
// ones run the hook and abort.
//
//   if (i >= len) core::panicking::panic_bounds_check(i, len, QUON_HERE);
#pragma once

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::panicking {

[[noreturn, gnu::cold]] void panic_fmt(const fmt::Arguments* message, const Location* location);
[[noreturn, gnu::cold]] void panic(Str message, const Location* location);
[[noreturn, gnu::cold]] void panic_nounwind_fmt(const fmt::Arguments* message,
                                                bool force_no_backtrace,
                                                const Location* location);
[[noreturn, gnu::cold]] void panic_nounwind(Str message);
[[noreturn, gnu::cold]] void panic_nounwind_nobacktrace(Str message);
[[noreturn, gnu::cold]] void panic_cannot_unwind();
[[noreturn, gnu::cold]] void panic_in_cleanup();
[[noreturn, gnu::cold]] void panic_bounds_check(usize index, usize len, const Location* location);

}  // namespace quon::core::panicking

namespace quon::core::result {
// "{}: {:?}" with the text and the error in debug form.
[[noreturn, gnu::cold]] void unwrap_failed(Str message, DynRef<fmt::FmtVTable> error,
                                           const Location* location);
}  // namespace quon::core::result
