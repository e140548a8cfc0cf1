// The entry points of panicking: every broken contract in the library and in compiled
// programs ends in one of these. Each is cold and never returns.
//
// Messages are fixed; "location" is the caller's `Location` where the function tracks its
// caller. The unwinding ones raise a panic that `catch_unwind` can stop; the non-unwinding
// ones run the hook and abort. All of them build a `PanicInfo` and call the panic handler.
// The constant-message family for arithmetic and coroutine checks is in
// core/panicking/panic_const.h.
//
//   if (i >= len) core::panicking::panic_bounds_check(i, len, QUON_HERE);
//   core::panicking::assert_failed(AssertKind::Eq, a, b, nullptr, QUON_HERE);
#pragma once

#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::panicking {

[[noreturn, gnu::cold]] QUON_EXPORT void panic_fmt(const fmt::Arguments* message,
                                                   const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic(Str message, const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_nounwind_fmt(const fmt::Arguments* message,
                                                            bool force_no_backtrace,
                                                            const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_nounwind(Str message);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_nounwind_nobacktrace(Str message);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_cannot_unwind();
[[noreturn, gnu::cold]] QUON_EXPORT void panic_in_cleanup();
[[noreturn, gnu::cold]] QUON_EXPORT void panic_bounds_check(usize index, usize len,
                                                            const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_null_pointer_dereference(const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_misaligned_pointer_dereference(
    usize required, usize found, const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_invalid_enum_construction(U128 value,
                                                                         const Location* location);
// Panics with the record's first literal piece (empty when it has none).
[[noreturn, gnu::cold]] QUON_EXPORT void const_panic_fmt(const fmt::Arguments* message);

enum class AssertKind : u8 { Eq = 0, Ne = 1, Match = 2 };

// A debug-printable operand: the value and its Debug formatting table.
using DebugRef = DynRef<fmt::FmtVTable>;

// "assertion `left {op} right` failed[: {message}]\n  left: {:?}\n right: {:?}".
// `message` is null when the assertion has none. For `Match` the right operand's Debug
// prints the pattern's source text (see `assert_matches_failed`).
[[noreturn, gnu::cold]] QUON_EXPORT void assert_failed_inner(AssertKind kind, DebugRef left,
                                                             DebugRef right,
                                                             const fmt::Arguments* message,
                                                             const Location* location);

// The table that formats a value of type T with its Debug function `debug`.
template <class T, fmt::Result (*Debug)(const void*, fmt::Formatter*)>
inline constexpr fmt::FmtVTable debug_vtable_of{dynamic::header_of<T>(), Debug};

// One instance per operand type: the operands are borrowed for the message only.
template <class T, class U, fmt::Result (*DebugT)(const void*, fmt::Formatter*),
          fmt::Result (*DebugU)(const void*, fmt::Formatter*)>
[[noreturn, gnu::cold]] void assert_failed(AssertKind kind, const T& left, const U& right,
                                           const fmt::Arguments* message,
                                           const Location* location) {
  assert_failed_inner(kind, DebugRef{const_cast<T*>(&left), &debug_vtable_of<T, DebugT>},
                      DebugRef{const_cast<U*>(&right), &debug_vtable_of<U, DebugU>}, message,
                      location);
}

// A failed `matches` assertion: `pattern` is the pattern's source text, printed as is.
[[noreturn, gnu::cold]] QUON_EXPORT void assert_matches_failed(DebugRef left, Str pattern,
                                                               const fmt::Arguments* message,
                                                               const Location* location);

}  // namespace quon::core::panicking
