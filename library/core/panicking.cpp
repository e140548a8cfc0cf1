/*
 * Turns a failed check into one call of `quon_begin_unwind`. The entry points wrap their text or
 * operands in an `Arguments` record, which `begin` packs with the location and two flags into a
 * `PanicInfo`. Panics that may unwind go through `panic_fmt`, the others through
 * `panic_nounwind_fmt`. The records point into stack frames that stay alive because none of these
 * functions returns.
 */
#include "core/panicking.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/panic_info.h"

namespace quon::core::panicking {

namespace {

using fmt::Arguments;
using fmt::format_args::arg;
using fmt::format_args::Args;


constexpr Str CANNOT_UNWIND = "panic in a function that cannot unwind"_s;
constexpr Str IN_CLEANUP = "panic in a destructor during cleanup"_s;

// Inlined, so that the entry point's own frame is the only one between the caller and the
// handler: every frame here is one more for the unwinder to walk, twice.
[[noreturn, gnu::always_inline]] inline void begin(const Arguments* message, const Location* location, bool can_unwind,
                        bool force_no_backtrace) {
  panic::PanicInfo info{message, location, can_unwind, force_no_backtrace};
  quon_begin_unwind(&info);
}

}  // namespace

void panic_fmt(const Arguments* message, const Location* location) {
  begin(message, location, true, false);
}

void panic(Str message, const Location* location) {
  // The text is a literal piece, not a format string, so braces in it print as they are.
  Arguments a = Arguments::new_const(&message);
  panic_fmt(&a, location);
}

void panic_nounwind_fmt(const Arguments* message, bool force_no_backtrace,
                        const Location* location) {
  begin(message, location, false, force_no_backtrace);
}

void panic_nounwind(Str message) {
  Arguments a = Arguments::new_const(&message);
  // With no location parameter, the position reported is this line, not the caller's.
  panic_nounwind_fmt(&a, false, QUON_HERE);
}

void panic_nounwind_nobacktrace(Str message) {
  Arguments a = Arguments::new_const(&message);
  panic_nounwind_fmt(&a, true, QUON_HERE);
}

void panic_cannot_unwind() { panic_nounwind(CANNOT_UNWIND); }

void panic_in_cleanup() { panic_nounwind_nobacktrace(IN_CLEANUP); }

void panic_bounds_check(usize index, usize len, const Location* location) {
  // The text names the length first, so the operands reverse the parameter order: index 5 and len
  // 3 give "the len is 3 but the index is 5".
  Args<"index out of bounds: the len is {} but the index is {}"> m{
      arg(&len, fmt::num::display_usize), arg(&index, fmt::num::display_usize)};
  panic_fmt(m.get(), location);
}

void panic_null_pointer_dereference(const Location* location) {
  Args<"null pointer dereference occurred"> m;
  panic_nounwind_fmt(m.get(), false, location);
}

void panic_misaligned_pointer_dereference(usize required, usize found,
                                          const Location* location) {
  // Required 8 and found 4099 print as 0x8 and 0x1003.
  Args<"misaligned pointer dereference: address must be a multiple of {:#x} but is {:#x}"> m{
      arg(&required, fmt::num::lower_hex_usize), arg(&found, fmt::num::lower_hex_usize)};
  panic_nounwind_fmt(m.get(), false, location);
}

void panic_invalid_enum_construction(U128 value, const Location* location) {
  Args<"trying to construct an enum from an invalid value {:#x}"> m{
      arg(&value, fmt::num::lower_hex_u128)};
  panic_nounwind_fmt(m.get(), false, location);
}

void const_panic_fmt(const Arguments* message) {
  // Later pieces and any operands are dropped; the length test keeps an empty record from being
  // read at `pieces[0]`.
  Str first = message->pieces_len > 0 ? message->pieces[0] : ""_s;
  panic(first, QUON_HERE);
}

}  // namespace quon::core::panicking
