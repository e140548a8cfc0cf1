// Formatted parts: a number laid out as a short list of pieces (digit runs, runs of zeros,
// small decimal numbers) instead of one rendered string, so that a value with thousands of
// trailing zeros costs a handful of parts and no buffer of that size.
//
// Exponent output of integers (and later float output) builds a `Formatted` on its stack
// and hands it to `Formatter::pad_formatted_parts`, which pads it like an integer: zero
// padding goes after the sign. `write` copies the parts into a byte buffer instead.
//
//   Part parts[] = {Part::copy("1.5"_s), Part::zero(3), Part::copy("e2"_s)};
//   Formatted v{"-"_s, Slice<const Part>{parts, 3}};      // "-1.5000e2", len() == 9
#pragma once

#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::num::fmt {

struct Part {
  enum class Kind : u8 { Zero = 0, Num = 1, Copy = 2 };
  Kind kind;
  u16 num;          // Num: the number, written in decimal with 1 to 5 digits
  usize count;      // Zero: how many '0'; Copy: the byte length
  const char* ptr;  // Copy: the bytes

  static constexpr Part zero(usize n) { return Part{Kind::Zero, 0, n, nullptr}; }
  static constexpr Part number(u16 v) { return Part{Kind::Num, v, 0, nullptr}; }
  static constexpr Part copy(Str s) { return Part{Kind::Copy, 0, s.len, s.ptr}; }

  // Bytes this part produces.
  usize len() const;
  // Copies the part to the front of out[0..cap); the bytes written, or nothing (with
  // partial output) when cap is too small.
  Option<usize> write(char* out, usize cap) const;
};
static_assert(sizeof(Part) == 12);

struct Formatted {
  Str sign;  // "", "-" or "+"
  Slice<const Part> parts;

  // The sign's length plus every part's.
  usize len() const;
  // The sign, then every part, copied to the front of out[0..cap); as Part::write.
  Option<usize> write(char* out, usize cap) const;
};

// Decimal digit count of a Num part's value.
constexpr usize num_digits(u16 v) {
  return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
}

}  // namespace quon::core::num::fmt
