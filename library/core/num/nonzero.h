// Parsing of the non-zero integers: decimal text as every integer parses it, with a zero
// result (also "-0" or "+000") rejected as `IntErrorKind::Zero`. A non-zero integer has its
// integer's layout, so the value comes back as the plain integer.
//
//   Result<u32, ParseIntError> r = nonzero::from_str_u32("42"_s);
#pragma once

#include "core/export.h"
#include "core/num.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::num::nonzero {

QUON_EXPORT ParseResult<u8> from_str_u8(Str s);
QUON_EXPORT ParseResult<u16> from_str_u16(Str s);
QUON_EXPORT ParseResult<u32> from_str_u32(Str s);
QUON_EXPORT ParseResult<u64> from_str_u64(Str s);
QUON_EXPORT ParseResult<U128> from_str_u128(Str s);
QUON_EXPORT ParseResult<usize> from_str_usize(Str s);
QUON_EXPORT ParseResult<i8> from_str_i8(Str s);
QUON_EXPORT ParseResult<i16> from_str_i16(Str s);
QUON_EXPORT ParseResult<i32> from_str_i32(Str s);
QUON_EXPORT ParseResult<i64> from_str_i64(Str s);
QUON_EXPORT ParseResult<I128> from_str_i128(Str s);
QUON_EXPORT ParseResult<isize> from_str_isize(Str s);

}  // namespace quon::core::num::nonzero
