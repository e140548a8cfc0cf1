// Fixed-size big unsigned integers for exact float-to-decimal conversion.
//
// `Big32x40` holds up to 40 digits of 32 bits (1280 bits), least significant first; `size`
// counts the digits in use and every digit at or above it is zero. All operations work in
// place on the receiver and return it, on the stack, with no allocation. Running out of
// digits is a program error: it panics with an index error, never wraps. `tests::Big8x3`
// is the same code with three 8-bit digits, so the carry paths can be driven to their
// limits with small numbers.
//
//   Big32x40 m = Big32x40::from_u64(mant);
//   m.mul_pow2(exp).mul_small(10);
//   if (m >= scale) m.sub(scale);
#pragma once

#include <compare>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::num::bignum {

namespace detail {
// Where the big-number panics report themselves; the same for every width.
inline constexpr Location BIGNUM_LOCATION{Str::lit("library/core/src/num/bignum"), 388, 1};

[[noreturn, gnu::cold]] QUON_EXPORT void panic_noborrow();
[[noreturn, gnu::cold]] QUON_EXPORT void panic_zero_divisor();
[[noreturn, gnu::cold]] QUON_EXPORT void panic_too_many_digits(usize n);
[[noreturn, gnu::cold]] inline void index_error(usize index, usize len) {
  core::panicking::panic_bounds_check(index, len, &BIGNUM_LOCATION);
}

template <class D>
struct Wide;
template <>
struct Wide<u8> {
  using type = u32;
};
template <>
struct Wide<u32> {
  using type = u64;
};

// The largest power of five that fits one digit, and its exponent.
template <class D>
inline constexpr u32 LARGEST_POW5_EXP = sizeof(D) == 1 ? 3 : 13;
template <class D>
inline constexpr D LARGEST_POW5 = sizeof(D) == 1 ? D(125) : D(1220703125);
}  // namespace detail

template <class D, usize N>
class BigN {
  static_assert(::std::is_unsigned_v<D>);
  using W = typename detail::Wide<D>::type;
  static constexpr u32 BITS = sizeof(D) * 8;

  constexpr D& at(usize i) {
    if (i >= N) detail::index_error(i, N);
    return base[i];
  }

 public:
  static constexpr usize DIGITS = N;

  usize size;
  D base[N];

  static constexpr BigN from_small(D v) {
    BigN b{};
    b.base[0] = v;
    b.size = 1;
    return b;
  }
  static constexpr BigN from_u64(u64 v) {
    BigN b{};
    usize sz = 0;
    while (v > 0) {
      b.at(sz) = D(v);
      v = BITS >= 64 ? 0 : v >> BITS;
      ++sz;
    }
    b.size = sz;
    return b;
  }

  // The digits in use, least significant first.
  constexpr Slice<const D> digits() const { return Slice<const D>{base, size}; }

  constexpr bool get_bit(usize i) const { return (base[i / BITS] >> (i % BITS)) & 1; }

  constexpr bool is_zero() const {
    for (usize i = 0; i < size; ++i)
      if (base[i] != 0) return false;
    return true;
  }

  // Position of the highest set bit plus one; 0 for zero.
  constexpr usize bit_length() const {
    usize i = size;
    while (i > 0 && base[i - 1] == 0) --i;
    if (i == 0) return 0;
    D top = base[i - 1];
    usize n = 0;
    while (top != 0) {
      top = D(top >> 1);
      ++n;
    }
    return (i - 1) * BITS + n;
  }

  constexpr BigN& add(const BigN& other) {
    usize sz = size > other.size ? size : other.size;
    bool carry = false;
    for (usize i = 0; i < sz; ++i) {
      W v = W(base[i]) + W(other.base[i]) + W(carry);
      base[i] = D(v);
      carry = (v >> BITS) != 0;
    }
    if (carry) {
      at(sz) = 1;
      ++sz;
    }
    size = sz;
    return *this;
  }

  constexpr BigN& add_small(D other) {
    W v = W(base[0]) + W(other);
    base[0] = D(v);
    bool carry = (v >> BITS) != 0;
    usize i = 1;
    while (carry) {
      D& d = at(i);
      d = D(d + 1);
      carry = d == 0;
      ++i;
    }
    if (i > size) size = i;
    return *this;
  }

  // Requires *this >= other.
  constexpr BigN& sub(const BigN& other) {
    usize sz = size > other.size ? size : other.size;
    bool noborrow = true;
    for (usize i = 0; i < sz; ++i) {
      W v = W(base[i]) + W(D(~other.base[i])) + W(noborrow);
      base[i] = D(v);
      noborrow = (v >> BITS) != 0;
    }
    if (!noborrow) detail::panic_noborrow();
    size = sz;
    return *this;
  }

  constexpr BigN& mul_small(D other) {
    usize sz = size;
    D carry = 0;
    for (usize i = 0; i < sz; ++i) {
      W v = W(base[i]) * W(other) + W(carry);
      base[i] = D(v);
      carry = D(v >> BITS);
    }
    if (carry > 0) {
      at(sz) = carry;
      ++sz;
    }
    size = sz;
    return *this;
  }

  constexpr BigN& mul_pow2(usize bits) {
    usize digits = bits / BITS;
    u32 shift = u32(bits % BITS);
    if (digits >= N) detail::panic_too_many_digits(N);
    for (usize i = size; i > 0; --i) at(i - 1 + digits) = base[i - 1];
    for (usize i = 0; i < digits; ++i) base[i] = 0;
    usize sz = size + digits;
    if (shift > 0 && sz > 0) {
      usize last = sz;
      D overflow = D(base[last - 1] >> (BITS - shift));
      if (overflow > 0) {
        at(last) = overflow;
        ++sz;
      }
      for (usize i = last - 1; i > digits; --i)
        base[i] = D((base[i] << shift) | (base[i - 1] >> (BITS - shift)));
      base[digits] = D(base[digits] << shift);
    }
    size = sz;
    return *this;
  }

  // Multiplies by 5^e: by the largest one-digit power of five while it fits, then the rest.
  constexpr BigN& mul_pow5(usize e) {
    constexpr u32 step = detail::LARGEST_POW5_EXP<D>;
    while (e >= step) {
      mul_small(detail::LARGEST_POW5<D>);
      e -= step;
    }
    D rest = 1;
    for (usize i = 0; i < e; ++i) rest = D(rest * 5);
    return mul_small(rest);
  }

  // Schoolbook product with a digit array (least significant first), the shorter operand
  // in the outer loop.
  constexpr BigN& mul_digits(const D* other, usize other_len) {
    D ret[N] = {};
    usize retsz = size < other_len ? mul_inner(ret, base, size, other, other_len)
                                   : mul_inner(ret, other, other_len, base, size);
    for (usize i = 0; i < N; ++i) base[i] = ret[i];
    size = retsz;
    return *this;
  }

  // Divides by one non-zero digit; returns the remainder.
  constexpr D div_rem_small(D other) {
    if (other == 0) detail::panic_zero_divisor();
    W borrow = 0;
    for (usize i = size; i > 0; --i) {
      W v = (borrow << BITS) | W(base[i - 1]);
      base[i - 1] = D(v / other);
      borrow = v % other;
    }
    return D(borrow);
  }

  constexpr ::std::strong_ordering operator<=>(const BigN& other) const {
    usize sz = size > other.size ? size : other.size;
    for (usize i = sz; i > 0; --i) {
      if (base[i - 1] != other.base[i - 1]) return base[i - 1] <=> other.base[i - 1];
    }
    return ::std::strong_ordering::equal;
  }
  constexpr bool operator==(const BigN& other) const { return (*this <=> other) == 0; }

 private:
  static constexpr usize mul_inner(D (&ret)[N], const D* aa, usize alen, const D* bb,
                                   usize blen) {
    usize retsz = 0;
    for (usize i = 0; i < alen; ++i) {
      D a = aa[i];
      if (a == 0) continue;
      usize sz = blen;
      D carry = 0;
      for (usize j = 0; j < blen; ++j) {
        if (i + j >= N) detail::index_error(i + j, N);
        W v = W(a) * W(bb[j]) + W(ret[i + j]) + W(carry);
        ret[i + j] = D(v);
        carry = D(v >> BITS);
      }
      if (carry > 0) {
        if (i + sz >= N) detail::index_error(i + sz, N);
        ret[i + sz] = carry;
        ++sz;
      }
      if (retsz < i + sz) retsz = i + sz;
    }
    return retsz;
  }
};

using Big32x40 = BigN<u32, 40>;
static_assert(sizeof(Big32x40) == 164 && ::std::is_trivially_copyable_v<Big32x40>);

// Debug: the most significant used digit in lower-case hexadecimal with "0x", then each
// lower digit as "_" and the digit zero-padded to its full width ("0x1_00000000").
core::fmt::Result debug_big32x40(const void* v /* Big32x40* */, core::fmt::Formatter* f);

namespace tests {
using Big8x3 = BigN<u8, 3>;
core::fmt::Result debug_big8x3(const void* v /* Big8x3* */, core::fmt::Formatter* f);
}  // namespace tests

}  // namespace quon::core::num::bignum
