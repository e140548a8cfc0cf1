/*
 * Implements duration arithmetic, conversion from float seconds, and text output. The checked
 * operations rely on nanos being below one second on entry and restore that before returning,
 * carrying or borrowing whole seconds as needed. The operators call the checked operations and
 * turn an empty result into a panic; the float conversions likewise have a Result form and a
 * panicking form on top of it. For Debug, debug_duration picks the largest unit that gives a
 * nonzero whole part, falling back to nanoseconds, and fmt_decimal does the rounding, padding and
 * writing.
 */
#include "core/time.h"

#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::time {

namespace {

constexpr Str NEW_OVERFLOW = "overflow in Duration::new"_s;
constexpr Str ADD_OVERFLOW = "overflow when adding durations"_s;
constexpr Str SUB_OVERFLOW = "overflow when subtracting durations"_s;
constexpr Str MUL_OVERFLOW = "overflow when multiplying duration by scalar"_s;
constexpr Str DIV_BY_ZERO = "divide by zero error when dividing duration by scalar"_s;
// Both float texts serve the panic in unwrap_float and the Display function, so the two stay
// worded alike.
constexpr Str FLOAT_NEGATIVE =
    "cannot convert float seconds to Duration: value is negative"_s;
constexpr Str FLOAT_OVERFLOW =
    "cannot convert float seconds to Duration: value is either too big or NaN"_s;

// secs * factor + extra, as 128 bits (secs below 2^64, factor below 2^32).
U128 widen_mul_add(u64 secs, u32 factor, u32 extra) {
  // Schoolbook multiplication on 32-bit halves. The largest case, (2^32 - 1) * (2^32 - 1) + (2^32
  // - 1), is still below 2^64, so neither this line nor the next can wrap.
  u64 lo = (secs & 0xFFFFFFFFu) * factor + extra;
  u64 hi = (secs >> 32) * factor + (lo >> 32);
  return U128{(hi << 32) | (lo & 0xFFFFFFFFu), hi >> 32};
}

}  // namespace

Duration Duration::new_(u64 secs, u32 nanos) {
  if (nanos < NANOS_PER_SEC) return {secs, nanos};
  u64 carried;
  // A u32 holds at most 4294967295, so at most 4 seconds carry: 2500000000 nanos adds 2 seconds
  // and leaves 500000000.
  if (__builtin_add_overflow(secs, u64(nanos / NANOS_PER_SEC), &carried))
    panicking::panic(NEW_OVERFLOW, QUON_HERE);
  return {carried, nanos % NANOS_PER_SEC};
}

// The part of nanos below the unit is dropped, not rounded: 1 s and 1999999 ns gives 1001.
U128 Duration::as_millis() const { return widen_mul_add(secs, 1000, nanos / NANOS_PER_MILLI); }
U128 Duration::as_micros() const {
  return widen_mul_add(secs, 1000000, nanos / NANOS_PER_MICRO);
}
U128 Duration::as_nanos() const { return widen_mul_add(secs, NANOS_PER_SEC, nanos); }

Option<Duration> Duration::checked_add(Duration rhs) const {
  u64 s;
  if (__builtin_add_overflow(secs, rhs.secs, &s)) return None;
  // Two values below 1e9 sum to less than 2e9, which fits a u32 and needs at most one carried
  // second.
  u32 n = nanos + rhs.nanos;
  if (n >= NANOS_PER_SEC) {
    n -= NANOS_PER_SEC;
    if (__builtin_add_overflow(s, u64(1), &s)) return None;
  }
  return Duration{s, n};
}

Option<Duration> Duration::checked_sub(Duration rhs) const {
  u64 s;
  if (__builtin_sub_overflow(secs, rhs.secs, &s)) return None;
  u32 n;
  if (nanos >= rhs.nanos) {
    n = nanos - rhs.nanos;
  } else {
    if (__builtin_sub_overflow(s, u64(1), &s)) return None;
    // Borrows one second: 2.1 s - 0.3 s leaves 1 second and 100000000 + 1000000000 - 300000000 =
    // 800000000 ns.
    n = nanos + NANOS_PER_SEC - rhs.nanos;
  }
  return Duration{s, n};
}

Option<Duration> Duration::checked_mul(u32 rhs) const {
  // Widened before multiplying: the product can approach 1e9 * 2^32, far beyond a u32 but within a
  // u64.
  u64 total_nanos = u64(nanos) * rhs;
  u64 extra = total_nanos / NANOS_PER_SEC;
  u64 s;
  if (__builtin_mul_overflow(secs, u64(rhs), &s)) return None;
  if (__builtin_add_overflow(s, extra, &s)) return None;
  return Duration{s, u32(total_nanos % NANOS_PER_SEC)};
}

Option<Duration> Duration::checked_div(u32 rhs) const {
  if (rhs == 0) return None;
  u64 s = secs / rhs;
  // Remainder of the seconds: 7 s / 2 gives s = 3 and carry = 1, and that second becomes 500000000
  // ns below.
  u64 carry = secs - s * rhs;
  // The leftover seconds and the nanoseconds are divided together, so the quotient is the
  // exact one truncated once (dividing them apart truncates twice and can lose a
  // nanosecond). carry < rhs < 2^32, so carry * 1e9 + nanos fits 64 bits, and the quotient
  // is below rhs * 1e9 / rhs: under a second, nothing to carry.
  u64 rest = carry * NANOS_PER_SEC + nanos;
  return Duration{s, u32(rest / rhs)};
}

Duration Duration::operator+(Duration rhs) const {
  Option<Duration> r = checked_add(rhs);
  if (r.is_none()) panicking::panic(ADD_OVERFLOW, QUON_HERE);
  return *r;
}
Duration Duration::operator-(Duration rhs) const {
  Option<Duration> r = checked_sub(rhs);
  if (r.is_none()) panicking::panic(SUB_OVERFLOW, QUON_HERE);
  return *r;
}
Duration Duration::operator*(u32 rhs) const {
  Option<Duration> r = checked_mul(rhs);
  if (r.is_none()) panicking::panic(MUL_OVERFLOW, QUON_HERE);
  return *r;
}
Duration Duration::operator/(u32 rhs) const {
  Option<Duration> r = checked_div(rhs);
  // A zero divisor is the one case in which checked_div gives nothing, so this message fits every
  // failure.
  if (r.is_none()) panicking::panic(DIV_BY_ZERO, QUON_HERE);
  return *r;
}

// Float seconds: the whole part truncates exactly (the value is non-negative and below
// 2^64), the fraction of a double is itself exact, and only its scaling to nanoseconds
// rounds (to nearest), so values that are whole nanoseconds in binary convert exactly.
::quon::core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f64(double v) {
  using Kind = TryFromFloatSecsError::Kind;
  // NaN is the only value unequal to itself. Negative zero passes the next test too, since -0.0 <
  // 0.0 is false, and converts to zero.
  if (v != v) return Err(TryFromFloatSecsError{Kind::OverflowOrNan});
  if (v < 0.0) return Err(TryFromFloatSecsError{Kind::Negative});
  // The bound is 2^64. It must be checked before the cast, because converting an out-of-range
  // double to u64 is undefined behaviour.
  if (!(v < 18446744073709551616.0)) return Err(TryFromFloatSecsError{Kind::OverflowOrNan});
  u64 whole = u64(v);
  double scaled = (v - double(whole)) * double(NANOS_PER_SEC);
  u64 n = u64(scaled + 0.5);
  // Rounding can reach a full second: 0.9999999999 scales to about 999999999.9, becomes 1000000000
  // here, and must carry to keep nanos in range.
  if (n >= NANOS_PER_SEC) {
    if (whole == ~u64(0)) return Err(TryFromFloatSecsError{Kind::OverflowOrNan});
    whole += 1;
    n -= NANOS_PER_SEC;
  }
  return Ok(Duration{whole, u32(n)});
}

::quon::core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f32(float v) {
  // Widening a float to double is exact, so the result shows the float's own error: 0.1f gives
  // 100000001 ns.
  return try_from_secs_f64(double(v));
}

namespace {
Duration unwrap_float(const ::quon::core::result::Result<Duration, TryFromFloatSecsError>& r) {
  if (r.is_ok()) return r.value();
  panicking::panic(r.err().kind == TryFromFloatSecsError::Kind::Negative ? FLOAT_NEGATIVE
                                                                          : FLOAT_OVERFLOW,
                   QUON_HERE);
}
}  // namespace

Duration from_secs_f64(double secs) { return unwrap_float(try_from_secs_f64(secs)); }
Duration from_secs_f32(float secs) { return unwrap_float(try_from_secs_f32(secs)); }

fmt::Result display_try_from_float_secs_error(const void* e, fmt::Formatter* f) {
  // The pointer is untyped, so the caller must pass the address of a TryFromFloatSecsError.
  auto* err = static_cast<const TryFromFloatSecsError*>(e);
  return f->pad(err->kind == TryFromFloatSecsError::Kind::Negative ? FLOAT_NEGATIVE
                                                                     : FLOAT_OVERFLOW);
}

namespace {

fmt::Result write_fill(fmt::Formatter* f, u32 fill, usize n) {
  for (usize i = 0; i < n; ++i)
    if (f->write_char(fill) == fmt::Result::Err) return fmt::Result::Err;
  return fmt::Result::Ok;
}

// Renders `integer` + "." + fraction digits + suffix with integers only: the fraction's
// digits are produced from the most significant down, rounded half up at the precision,
// with a carry that may ripple into the integer part (and, from u64::MAX, past it).
fmt::Result fmt_decimal(fmt::Formatter* f, u64 integer, u32 fraction, u32 divisor, Str prefix,
                        Str suffix) {
  // Nine digits cover any nanosecond fraction. The '0' prefill supplies trailing zeros when the
  // precision exceeds the digits produced: 1.5 s at precision 3 reads "500".
  char buf[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
  Option<usize> precision = f->precision();
  usize limit = precision.is_some() ? *precision : 9;
  usize pos = 0;
  while (fraction > 0 && pos < limit && pos < 9) {
    buf[pos] = char('0' + fraction / divisor);
    fraction %= divisor;
    divisor /= 10;
    ++pos;
  }

  bool integer_overflow = false;
  // After the loop, divisor is the weight of the first dropped digit, so this tests for half a
  // unit or more. For 1.995 s at precision 2, 5000000 >= 1000000 * 5 holds, "99" ripples to "00"
  // and the integer becomes 2.
  if (fraction > 0 && fraction >= divisor * 5) {
    bool carry = true;
    usize i = pos;
    while (carry && i > 0) {
      --i;
      if (buf[i] < '9') {
        buf[i] = char(buf[i] + 1);
        carry = false;
      } else {
        buf[i] = '0';
      }
    }
    if (carry) {
      // Adding 1 to the largest u64 would wrap to 0, so the flag selects the literal 2^64 below
      // instead.
      if (integer == ~u64(0))
        integer_overflow = true;
      else
        integer += 1;
    }
  }

  // end counts the digits taken from buf, at most 9, while frac_width is the full requested count;
  // zeros written later make up the difference. Precision 0 makes end 0, which also drops the
  // point.
  usize end = precision.is_some() ? (*precision < 9 ? *precision : 9) : pos;
  usize frac_width = precision.is_some() ? *precision : pos;

  char ibuf[fmt::num::U64_DECIMAL_DIGITS];
  Str digits = integer_overflow ? "18446744073709551616"_s
                                : fmt::num::u64_fmt(integer, ibuf, sizeof ibuf);

  // The suffix "µs" is two bytes and one character.
  usize suffix_chars = (suffix.len == 3) ? 2 : suffix.len;
  usize length = prefix.len + digits.len + (end > 0 ? 1 + frac_width : 0) + suffix_chars;

  usize pre = 0, post = 0;
  Option<usize> width = f->width();
  if (width.is_some() && length < *width) {
    usize padding = *width - length;
    Option<fmt::Alignment> a = f->align();
    fmt::Alignment align = a.is_some() ? *a : fmt::Alignment::Left;
    if (align == fmt::Alignment::Right) pre = padding;
    else if (align == fmt::Alignment::Center) pre = padding / 2;
    // An odd remainder goes after the text: centring with padding 5 puts 2 before and 3 after.
    post = padding - pre;
  }

  u32 fill = f->fill();
  if (write_fill(f, fill, pre) == fmt::Result::Err) return fmt::Result::Err;
  if (f->write_str(prefix) == fmt::Result::Err) return fmt::Result::Err;
  if (f->write_str(digits) == fmt::Result::Err) return fmt::Result::Err;
  if (end > 0) {
    if (f->write_str("."_s) == fmt::Result::Err) return fmt::Result::Err;
    if (f->write_str(Str{buf, end}) == fmt::Result::Err) return fmt::Result::Err;
    // These zeros belong to the number, so they ignore the formatter's fill character.
    if (write_fill(f, '0', frac_width - end) == fmt::Result::Err) return fmt::Result::Err;
  }
  if (f->write_str(suffix) == fmt::Result::Err) return fmt::Result::Err;
  return write_fill(f, fill, post);
}

}  // namespace

fmt::Result debug_duration(const void* v, fmt::Formatter* f) {
  auto* d = static_cast<const Duration*>(v);
  Str prefix = f->sign_plus() ? "+"_s : ""_s;
  // The fourth argument is the weight of the first fraction digit in the chosen unit. The unit is
  // fixed before rounding, so 999999999 ns at precision 0 prints "1000ms", not "1s".
  if (d->secs > 0) return fmt_decimal(f, d->secs, d->nanos, 100000000, prefix, "s"_s);
  if (d->nanos >= NANOS_PER_MILLI)
    return fmt_decimal(f, d->nanos / NANOS_PER_MILLI, d->nanos % NANOS_PER_MILLI, 100000,
                       prefix, "ms"_s);
  if (d->nanos >= NANOS_PER_MICRO)
    return fmt_decimal(f, d->nanos / NANOS_PER_MICRO, d->nanos % NANOS_PER_MICRO, 100, prefix,
                       "\xC2\xB5s"_s);
  // Also handles zero. With fraction 0 the digit loop never runs, so the divisor of 1 is not used
  // for a digit.
  return fmt_decimal(f, d->nanos, 0, 1, prefix, "ns"_s);
}

}  // namespace quon::core::time
