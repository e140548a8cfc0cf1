// Display of the 32- and 64-bit integers and their lower/upper-case hexadecimal forms.
//
// Digits are rendered into a stack buffer from the least significant end and handed to
// `Formatter::pad_integral`, which adds sign, the "0x" prefix (only with the alternate
// flag) and padding. Signed values are rendered from their unsigned magnitude, so the
// most negative value works. The functions have the formatting-function signature and go
// straight into a `FormatArgument`.
//
//   u32 line = 42;
//   FormatArgument a = FormatArgument::from_value(&line, &core::fmt::num::display_u32);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt::num {

// Largest decimal digit counts; also the stack buffer sizes.
inline constexpr usize U32_DECIMAL_DIGITS = 10;
inline constexpr usize U64_DECIMAL_DIGITS = 20;

// Decimal digits of n written so that they end at buf + len (len at least the type's
// maximum digit count); returns the digits inside buf.
QUON_EXPORT Str u32_fmt(u32 n, char* buf, usize len);
QUON_EXPORT Str u64_fmt(u64 n, char* buf, usize len);

// Decimal of a magnitude with its sign, through pad_integral.
Result fmt_u32(u32 magnitude, bool is_nonnegative, Formatter* f);
Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter* f);

QUON_EXPORT Result display_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result display_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result display_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result display_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result display_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result display_isize(const void* v /* isize* */, Formatter* f);

QUON_EXPORT Result lower_hex_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result lower_hex_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result lower_hex_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result upper_hex_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result upper_hex_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result upper_hex_usize(const void* v /* usize* */, Formatter* f);
// 128-bit values are the two-halves `U128`.
QUON_EXPORT Result lower_hex_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result upper_hex_u128(const void* v /* U128* */, Formatter* f);

}  // namespace quon::core::fmt::num
