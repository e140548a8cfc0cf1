// Integer formatting: every width (8 to 128 bits, signed and unsigned, and the pointer-sized
// ones, which are the 32-bit ones here) for every formatting trait, and the digit-buffer
// routines that render a number without a `Formatter`.
//
// Digits are rendered into a stack buffer from the least significant end and handed to
// `Formatter::pad_integral` (or, for exponent output with trailing zeros,
// `Formatter::pad_formatted_parts`), which adds sign, prefix and padding. Decimal output
// renders the magnitude, so the most negative value works; the radix traits render the
// two's-complement bit pattern of the value's own width (-1i8 is ff) and write their
// prefix ("0x", "0o", "0b") only with the alternate flag. 128-bit values are the
// two-halves `U128`/`I128`. The formatting functions have the formatting-function
// signature and go straight into a `FormatArgument`. Nothing allocates.
//
//   u32 line = 42;
//   FormatArgument a = FormatArgument::from_value(&line, &core::fmt::num::display_u32);
//   char buf[num::FORMAT_INTO_BUF];  Str s = num::i64_format_into(-5, buf);  // "-5"
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt::num {

// Largest decimal digit counts; also the stack buffer sizes.
inline constexpr usize U8_DECIMAL_DIGITS = 3;
inline constexpr usize U16_DECIMAL_DIGITS = 5;
inline constexpr usize U32_DECIMAL_DIGITS = 10;
inline constexpr usize U64_DECIMAL_DIGITS = 20;
inline constexpr usize U128_DECIMAL_DIGITS = 39;

// "00" "01" ... "99": pair k at bytes 2k and 2k+1; the single digit d is byte 2d+1.
// Compiled code renders small numbers from it inline.
QUON_EXPORT extern const char DEC_DIGITS_LUT[200];

// The caller-owned buffer of every `*_format_into`: room for a sign and 39 digits.
inline constexpr usize FORMAT_INTO_BUF = 40;

// Decimal digits (with '-' for a negative value) written so that they end at the last byte
// of the FORMAT_INTO_BUF-byte buffer `buf`; returns the text inside buf.
QUON_EXPORT Str u8_format_into(u8 n, char* buf);
QUON_EXPORT Str u16_format_into(u16 n, char* buf);
QUON_EXPORT Str u32_format_into(u32 n, char* buf);
QUON_EXPORT Str u64_format_into(u64 n, char* buf);
QUON_EXPORT Str u128_format_into(U128 n, char* buf);
QUON_EXPORT Str usize_format_into(usize n, char* buf);
QUON_EXPORT Str i8_format_into(i8 n, char* buf);
QUON_EXPORT Str i16_format_into(i16 n, char* buf);
QUON_EXPORT Str i32_format_into(i32 n, char* buf);
QUON_EXPORT Str i64_format_into(i64 n, char* buf);
QUON_EXPORT Str i128_format_into(I128 n, char* buf);
QUON_EXPORT Str isize_format_into(isize n, char* buf);

// Decimal digits of n written so that they end at buf + len; returns the digits inside
// buf. The caller guarantees room for the type's largest digit count, except for the
// 128-bit routine, which checks every write against len and panics with an
// index-out-of-bounds error when the digits do not fit.
QUON_EXPORT Str u8_fmt(u8 n, char* buf, usize len);
QUON_EXPORT Str u16_fmt(u16 n, char* buf, usize len);
QUON_EXPORT Str u32_fmt(u32 n, char* buf, usize len);
QUON_EXPORT Str u64_fmt(u64 n, char* buf, usize len);
QUON_EXPORT Str u128_fmt(U128 n, char* buf, usize len);
QUON_EXPORT Str usize_fmt(usize n, char* buf, usize len);

// Decimal of a magnitude with its sign, through pad_integral.
Result fmt_u32(u32 magnitude, bool is_nonnegative, Formatter* f);
Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter* f);
Result fmt_u128(U128 magnitude, bool is_nonnegative, Formatter* f);

// Scientific notation of a magnitude ("1.2e3"; with a precision, rounded half to even).
// The types up to 32 bits share the 32-bit routine.
Result exp_u32(u32 magnitude, bool is_nonnegative, bool upper, Formatter* f);
Result exp_u64(u64 magnitude, bool is_nonnegative, bool upper, Formatter* f);
Result exp_u128(U128 magnitude, bool is_nonnegative, bool upper, Formatter* f);

// Display.
QUON_EXPORT Result display_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result display_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result display_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result display_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result display_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result display_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result display_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result display_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result display_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result display_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result display_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result display_isize(const void* v /* isize* */, Formatter* f);

// Debug: lower hex with {:x?}, upper with {:X?}, else Display.
QUON_EXPORT Result debug_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result debug_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result debug_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result debug_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result debug_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result debug_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result debug_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result debug_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result debug_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result debug_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result debug_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result debug_isize(const void* v /* isize* */, Formatter* f);

// LowerHex.
QUON_EXPORT Result lower_hex_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result lower_hex_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result lower_hex_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result lower_hex_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result lower_hex_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result lower_hex_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result lower_hex_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result lower_hex_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result lower_hex_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result lower_hex_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result lower_hex_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result lower_hex_isize(const void* v /* isize* */, Formatter* f);

// UpperHex.
QUON_EXPORT Result upper_hex_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result upper_hex_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result upper_hex_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result upper_hex_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result upper_hex_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result upper_hex_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result upper_hex_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result upper_hex_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result upper_hex_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result upper_hex_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result upper_hex_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result upper_hex_isize(const void* v /* isize* */, Formatter* f);

// Octal.
QUON_EXPORT Result octal_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result octal_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result octal_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result octal_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result octal_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result octal_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result octal_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result octal_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result octal_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result octal_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result octal_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result octal_isize(const void* v /* isize* */, Formatter* f);

// Binary.
QUON_EXPORT Result binary_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result binary_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result binary_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result binary_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result binary_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result binary_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result binary_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result binary_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result binary_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result binary_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result binary_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result binary_isize(const void* v /* isize* */, Formatter* f);

// LowerExp.
QUON_EXPORT Result lower_exp_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result lower_exp_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result lower_exp_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result lower_exp_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result lower_exp_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result lower_exp_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result lower_exp_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result lower_exp_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result lower_exp_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result lower_exp_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result lower_exp_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result lower_exp_isize(const void* v /* isize* */, Formatter* f);

// UpperExp.
QUON_EXPORT Result upper_exp_u8(const void* v /* u8* */, Formatter* f);
QUON_EXPORT Result upper_exp_u16(const void* v /* u16* */, Formatter* f);
QUON_EXPORT Result upper_exp_u32(const void* v /* u32* */, Formatter* f);
QUON_EXPORT Result upper_exp_u64(const void* v /* u64* */, Formatter* f);
QUON_EXPORT Result upper_exp_u128(const void* v /* U128* */, Formatter* f);
QUON_EXPORT Result upper_exp_usize(const void* v /* usize* */, Formatter* f);
QUON_EXPORT Result upper_exp_i8(const void* v /* i8* */, Formatter* f);
QUON_EXPORT Result upper_exp_i16(const void* v /* i16* */, Formatter* f);
QUON_EXPORT Result upper_exp_i32(const void* v /* i32* */, Formatter* f);
QUON_EXPORT Result upper_exp_i64(const void* v /* i64* */, Formatter* f);
QUON_EXPORT Result upper_exp_i128(const void* v /* I128* */, Formatter* f);
QUON_EXPORT Result upper_exp_isize(const void* v /* isize* */, Formatter* f);

}  // namespace quon::core::fmt::num
