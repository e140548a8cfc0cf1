/*
 * Provides the out-of-line half of the big-number template: the cold panics its inline arithmetic
 * raises when a precondition fails, and the hexadecimal debug text. One template renders both
 * widths. The two debug entry points cast an untyped pointer back, so the caller must pass a
 * number of exactly that type.
 */
#include "core/num/bignum.h"


namespace quon::core::num::bignum {

namespace detail {

void panic_noborrow() {
  core::panicking::panic("assertion failed: noborrow"_s, &BIGNUM_LOCATION);
}

void panic_zero_divisor() {
  core::panicking::panic("assertion failed: other > 0"_s, &BIGNUM_LOCATION);
}

void panic_too_many_digits(usize n) {
  // Callers pass their capacity N, so 3 selects the message of the 8-bit test type.
  if (n == 3) core::panicking::panic("assertion failed: digits < 3"_s, &BIGNUM_LOCATION);
  core::panicking::panic("assertion failed: digits < 40"_s, &BIGNUM_LOCATION);
}

}  // namespace detail

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Renders the digits into a stack buffer (the widest number is 40 * 9 + 2 bytes) and
// writes it in one piece.
template <class D, usize N>
core::fmt::Result debug_digits(const BigN<D, N>& b, core::fmt::Formatter* f) {
  constexpr usize HEX_PER_DIGIT = sizeof(D) * 2;
  char buf[2 + N * (HEX_PER_DIGIT + 1)];
  usize n = 0;
  // `from_u64(0)` leaves size 0; digit 0 is then still read, giving "0x0".
  usize top = b.size == 0 ? 0 : b.size - 1;
  buf[n++] = '0';
  buf[n++] = 'x';
  // The top digit without leading zeros.
  D v = b.base[top];
  char tmp[HEX_PER_DIGIT];
  usize t = 0;
  // Nibbles come out lowest first, so they are gathered in `tmp` and copied backwards.
  do {
    tmp[t++] = HEX[v & 0xF];
    v = D(v >> 4);
  } while (v != 0);
  while (t > 0) buf[n++] = tmp[--t];
  for (usize i = top; i > 0; --i) {
    buf[n++] = '_';
    D d = b.base[i - 1];
    for (usize k = HEX_PER_DIGIT; k > 0; --k) buf[n++] = HEX[(d >> (4 * (k - 1))) & 0xF];
  }
  return f->write_str(Str{buf, n});
}

}  // namespace

core::fmt::Result debug_big32x40(const void* v, core::fmt::Formatter* f) {
  return debug_digits(*static_cast<const Big32x40*>(v), f);
}

namespace tests {
core::fmt::Result debug_big8x3(const void* v, core::fmt::Formatter* f) {
  return debug_digits(*static_cast<const Big8x3*>(v), f);
}
}  // namespace tests

}  // namespace quon::core::num::bignum
