// `Timespec`: a point in time as signed 64-bit seconds and nanoseconds in 0..999999999,
// the one record the library's clocks, timed waits and sleeps are built on. The
// nanosecond value 1000000000 never occurs in a valid one; stored optional times use it
// to mean "absent".
//
// `Timespec::now(clock)` reads a clock, the one place that decides between glibc's
// 64-bit-seconds entry and the 32-bit one: the 64-bit one where the C library has it, else
// the 32-bit one with its seconds widened.
//
//   Timespec t = Timespec::now(MONOTONIC);
//   Option<Timespec> later = t.checked_add_duration(Duration::from_millis(5));
//   core::result::Result<Duration, Duration> d = later->sub_timespec(t);    // Ok(5ms)
#pragma once

#include "core/option.h"
#include "core/result.h"
#include "core/time.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::time {

using core::time::Duration;

inline constexpr i32 REALTIME = 0;
inline constexpr i32 MONOTONIC = 1;

// Why a (seconds, nanoseconds) pair is not a `Timespec`.
struct InvalidTimestamp {};

struct Timespec {
  i64 tv_sec;
  u32 tv_nsec;  // < 1000000000

  // Reads `clock`; a failing read or out-of-range nanoseconds panic (both impossible for
  // the two clocks the library reads).
  static Timespec now(i32 clock);
  static ::quon::core::result::Result<Timespec, InvalidTimestamp> new_(i64 tv_sec, i64 tv_nsec);
  static constexpr Timespec zero() { return {0, 0}; }

  // self - other: Ok when self >= other, else Err with other - self.
  ::quon::core::result::Result<Duration, Duration> sub_timespec(const Timespec& other) const;
  Option<Timespec> checked_add_duration(const Duration& d) const;
  Option<Timespec> checked_sub_duration(const Duration& d) const;

  constexpr bool operator==(const Timespec&) const = default;
  constexpr auto operator<=>(const Timespec& o) const {
    if (tv_sec != o.tv_sec) return tv_sec <=> o.tv_sec;
    return tv_nsec <=> o.tv_nsec;
  }
};
static_assert(sizeof(Timespec) == 12 && alignof(Timespec) == 4);
static_assert(__builtin_offsetof(Timespec, tv_nsec) == 8);

}  // namespace quon::std::sys::pal::unix::time
