// `Duration`: a span of time as whole seconds (unsigned 64-bit) and nanoseconds (always
// below one second). Values order by (seconds, nanoseconds); the largest is
// 18446744073709551615 s and 999999999 ns. Everything here is plain arithmetic: no clock,
// no heap, so the lowest layer and the OS layer's timed waits share the one type.
//
// Checked forms give nothing on overflow, underflow or division by zero; the operators
// panic where the checked form gives nothing; saturating forms clamp. Debug renders with
// integers only ("1.5s", "123.456789ms", "1µs", "0ns"), rounding half up at the precision.
//
//   Duration d = Duration::from_millis(1500);
//   Option<Duration> sum = d.checked_add(Duration::new_(1, 0));
//   Args<"{:?}"> m{arg(&d, time::debug_duration)};      // "1.5s"
#pragma once

#include "core/fmt/traits.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/types.h"

namespace quon::core::time {

inline constexpr u32 NANOS_PER_SEC = 1000000000;
inline constexpr u32 NANOS_PER_MILLI = 1000000;
inline constexpr u32 NANOS_PER_MICRO = 1000;

struct Duration {
  u64 secs;
  u32 nanos;  // < NANOS_PER_SEC

  // Carries whole seconds out of `nanos`; panics "overflow in Duration::new" when the
  // carry overflows the seconds.
  QUON_EXPORT static Duration new_(u64 secs, u32 nanos);
  static constexpr Duration from_secs(u64 s) { return {s, 0}; }
  static constexpr Duration from_millis(u64 ms) {
    return {ms / 1000, u32(ms % 1000) * NANOS_PER_MILLI};
  }
  static constexpr Duration from_micros(u64 us) {
    return {us / 1000000, u32(us % 1000000) * NANOS_PER_MICRO};
  }
  static constexpr Duration from_nanos(u64 ns) {
    return {ns / NANOS_PER_SEC, u32(ns % NANOS_PER_SEC)};
  }
  static constexpr Duration zero() { return {0, 0}; }
  static constexpr Duration max() { return {~u64(0), NANOS_PER_SEC - 1}; }

  constexpr bool is_zero() const { return secs == 0 && nanos == 0; }
  constexpr u64 as_secs() const { return secs; }
  constexpr u32 subsec_millis() const { return nanos / NANOS_PER_MILLI; }
  constexpr u32 subsec_micros() const { return nanos / NANOS_PER_MICRO; }
  constexpr u32 subsec_nanos() const { return nanos; }
  // Totals; they need more than 64 bits for long durations.
  QUON_EXPORT U128 as_millis() const;
  QUON_EXPORT U128 as_micros() const;
  QUON_EXPORT U128 as_nanos() const;
  double as_secs_f64() const { return double(secs) + double(nanos) / double(NANOS_PER_SEC); }
  float as_secs_f32() const { return float(as_secs_f64()); }

  QUON_EXPORT Option<Duration> checked_add(Duration rhs) const;
  QUON_EXPORT Option<Duration> checked_sub(Duration rhs) const;
  QUON_EXPORT Option<Duration> checked_mul(u32 rhs) const;
  QUON_EXPORT Option<Duration> checked_div(u32 rhs) const;
  Duration saturating_add(Duration rhs) const { return checked_add(rhs).unwrap_or(max()); }
  Duration saturating_sub(Duration rhs) const { return checked_sub(rhs).unwrap_or(zero()); }
  Duration saturating_mul(u32 rhs) const { return checked_mul(rhs).unwrap_or(max()); }

  // The operators: each panics where its checked form gives nothing.
  QUON_EXPORT Duration operator+(Duration rhs) const;
  QUON_EXPORT Duration operator-(Duration rhs) const;
  QUON_EXPORT Duration operator*(u32 rhs) const;
  QUON_EXPORT Duration operator/(u32 rhs) const;
  Duration& operator+=(Duration rhs) { return *this = *this + rhs; }
  Duration& operator-=(Duration rhs) { return *this = *this - rhs; }

  constexpr bool operator==(const Duration&) const = default;
  constexpr auto operator<=>(const Duration& o) const {
    if (secs != o.secs) return secs <=> o.secs;
    return nanos <=> o.nanos;
  }
};
static_assert(sizeof(Duration) == 12 && alignof(Duration) == 4);
static_assert(__builtin_offsetof(Duration, secs) == 0 && __builtin_offsetof(Duration, nanos) == 8);

// Why a number of float seconds is not a `Duration`.
struct TryFromFloatSecsError {
  enum class Kind : u8 { Negative = 0, OverflowOrNan = 1 };
  Kind kind;
};

QUON_EXPORT ::quon::core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f64(double secs);
QUON_EXPORT ::quon::core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f32(float secs);
// Panic with the error's Display text.
QUON_EXPORT Duration from_secs_f64(double secs);
QUON_EXPORT Duration from_secs_f32(float secs);

QUON_EXPORT fmt::Result debug_duration(const void* d /* Duration* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_try_from_float_secs_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::time

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::core::time::Duration, &quon::core::time::debug_duration)
