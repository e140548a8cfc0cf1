#include "core/panicking.h"

#include "core/fmt/num.h"
#include "core/panic/panic_info.h"

namespace quon::core::panicking {

namespace {

using fmt::Arguments;
using fmt::ArgumentSpec;
using fmt::CountSpec;
using fmt::CountTag;
using fmt::FormatArgument;

// The placeholder options of "{:#x}": default fill and alignment plus the alternate flag.
constexpr ArgumentSpec alternate_spec(u32 position) {
  return ArgumentSpec{CountSpec{CountTag::Implied, 0, 0}, CountSpec{CountTag::Implied, 0, 0},
                      position, fmt::flags::DEFAULT | fmt::flags::ALTERNATE};
}

constexpr Str BOUNDS_PIECES[] = {"index out of bounds: the len is "_s, " but the index is "_s};
constexpr Str MISALIGNED_PIECES[] = {
    "misaligned pointer dereference: address must be a multiple of "_s, " but is "_s};
constexpr ArgumentSpec TWO_ALTERNATE_SPECS[] = {alternate_spec(0), alternate_spec(1)};
constexpr Str INVALID_ENUM_PIECES[] = {
    "trying to construct an enum from an invalid value "_s};
constexpr ArgumentSpec ONE_ALTERNATE_SPEC[] = {alternate_spec(0)};

constexpr Str NULL_DEREFERENCE = "null pointer dereference occurred"_s;
constexpr Str CANNOT_UNWIND = "panic in a function that cannot unwind"_s;
constexpr Str IN_CLEANUP = "panic in a destructor during cleanup"_s;

[[noreturn]] void begin(const Arguments* message, const Location* location, bool can_unwind,
                        bool force_no_backtrace) {
  panic::PanicInfo info{message, location, can_unwind, force_no_backtrace};
  quon_begin_unwind(&info);
}

}  // namespace

void panic_fmt(const Arguments* message, const Location* location) {
  begin(message, location, true, false);
}

void panic(Str message, const Location* location) {
  Arguments a = Arguments::new_const(&message);
  panic_fmt(&a, location);
}

void panic_nounwind_fmt(const Arguments* message, bool force_no_backtrace,
                        const Location* location) {
  begin(message, location, false, force_no_backtrace);
}

void panic_nounwind(Str message) {
  Arguments a = Arguments::new_const(&message);
  panic_nounwind_fmt(&a, false, QUON_HERE);
}

void panic_nounwind_nobacktrace(Str message) {
  Arguments a = Arguments::new_const(&message);
  panic_nounwind_fmt(&a, true, QUON_HERE);
}

void panic_cannot_unwind() { panic_nounwind(CANNOT_UNWIND); }

void panic_in_cleanup() { panic_nounwind_nobacktrace(IN_CLEANUP); }

void panic_bounds_check(usize index, usize len, const Location* location) {
  FormatArgument args[] = {FormatArgument::from_value(&len, fmt::num::display_usize),
                           FormatArgument::from_value(&index, fmt::num::display_usize)};
  Arguments a = Arguments::new_v1(BOUNDS_PIECES, args);
  panic_fmt(&a, location);
}

void panic_null_pointer_dereference(const Location* location) {
  Arguments a = Arguments::new_const(&NULL_DEREFERENCE);
  panic_nounwind_fmt(&a, false, location);
}

void panic_misaligned_pointer_dereference(usize required, usize found,
                                          const Location* location) {
  FormatArgument args[] = {FormatArgument::from_value(&required, fmt::num::lower_hex_usize),
                           FormatArgument::from_value(&found, fmt::num::lower_hex_usize)};
  Arguments a = Arguments::new_v1_formatted(MISALIGNED_PIECES, args, TWO_ALTERNATE_SPECS);
  panic_nounwind_fmt(&a, false, location);
}

void panic_invalid_enum_construction(U128 value, const Location* location) {
  FormatArgument args[] = {FormatArgument::from_value(&value, fmt::num::lower_hex_u128)};
  Arguments a = Arguments::new_v1_formatted(INVALID_ENUM_PIECES, args, ONE_ALTERNATE_SPEC);
  panic_nounwind_fmt(&a, false, location);
}

void const_panic_fmt(const Arguments* message) {
  Str first = message->pieces_len > 0 ? message->pieces[0] : ""_s;
  panic(first, QUON_HERE);
}

}  // namespace quon::core::panicking
