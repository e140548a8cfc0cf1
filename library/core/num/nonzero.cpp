/*
 * Parses decimal text with the plain integer parsers, then turns a successful zero into an error.
 */
#include "core/num/nonzero.h"

namespace quon::core::num::nonzero {

namespace {
template <class T>
inline bool is_zero(const T& v) {
  return v == T{};
}

template <class T>
inline ParseResult<T> nonzero(ParseResult<T> r) {
  // The is_ok test comes first because an error result has no value to compare. Parse errors pass
  // through unchanged; "0" parses to 0 and becomes IntErrorKind::Zero.
  if (r.is_ok() && is_zero(r.value())) return result::Err(ParseIntError{IntErrorKind::Zero});
  return r;
}
}  // namespace

// name picks the parser and the function suffix, T the result type; they differ for u128 and U128.
#define QUON_NONZERO_FROM_STR(name, T)                                \
  ParseResult<T> from_str_##name(Str s) {                             \
    return nonzero<T>(name##_from_ascii_radix(s.bytes(), s.len, 10)); \
  }
QUON_NONZERO_FROM_STR(u8, u8)
QUON_NONZERO_FROM_STR(u16, u16)
QUON_NONZERO_FROM_STR(u32, u32)
QUON_NONZERO_FROM_STR(u64, u64)
QUON_NONZERO_FROM_STR(u128, U128)
QUON_NONZERO_FROM_STR(usize, usize)
QUON_NONZERO_FROM_STR(i8, i8)
QUON_NONZERO_FROM_STR(i16, i16)
QUON_NONZERO_FROM_STR(i32, i32)
QUON_NONZERO_FROM_STR(i64, i64)
QUON_NONZERO_FROM_STR(i128, I128)
QUON_NONZERO_FROM_STR(isize, isize)
#undef QUON_NONZERO_FROM_STR

}  // namespace quon::core::num::nonzero
