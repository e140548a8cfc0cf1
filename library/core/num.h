// Integer parsing: text in any radix from 2 to 36 into every integer width.
//
// The text is a plain (pointer, length) pair of bytes, so any caller (the library's own
// parsers, a fuzz target) can hand it over as it is. An optional '+' (or '-' for signed
// types) comes first, then digits only: no whitespace, no radix prefix, no separators.
// Digits above 9 are ASCII letters of either case. Failures are `ParseIntError` values;
// the only panic is a radix outside 2..36. Nothing allocates.
//
//   Result<u64, ParseIntError> r = num::u64_from_ascii_radix(p, n, 16);
//   if (r.is_ok()) use(r.value());
#pragma once

#include "core/export.h"
#include "core/num/error.h"
#include "core/result.h"
#include "core/types.h"

namespace quon::core::num {

template <class T>
using ParseResult = result::Result<T, ParseIntError>;

// Exported: they are what the integers' text parsing in compiled code calls (decimal is
// radix 10), and a program or fuzz target can reach them with bytes it already has.
QUON_EXPORT ParseResult<u8> u8_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<u16> u16_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<u32> u32_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<u64> u64_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<U128> u128_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<usize> usize_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<i8> i8_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<i16> i16_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<i32> i32_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<i64> i64_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<I128> i128_from_ascii_radix(const u8* src, usize len, u32 radix);
QUON_EXPORT ParseResult<isize> isize_from_ascii_radix(const u8* src, usize len, u32 radix);

// "from_ascii_radix: radix must lie in the range `[2, 36]` - found {radix}".
[[noreturn, gnu::cold]] QUON_EXPORT void from_ascii_radix_panic(u32 radix);

}  // namespace quon::core::num
