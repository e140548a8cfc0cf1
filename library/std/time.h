// Points in time. `Instant` reads the monotonic clock and only measures elapsed time:
// differences saturate at zero. `SystemTime` reads the wall clock, which can be set
// backwards, so its difference reports an error when the argument is later. Both are a
// `Timespec` and plain values.
//
//   Instant start = Instant::now();
//   work();
//   Duration took = start.elapsed();
//   auto since = SystemTime::now().duration_since(UNIX_EPOCH);   // Ok(...) normally
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/time.h"
#include "std/sys/pal/unix/time.h"

namespace quon::std::time {

using core::time::Duration;
using sys::pal::unix::time::Timespec;

struct Instant {
  Timespec t;

  QUON_EXPORT static Instant now();

  // self - earlier, zero when `earlier` is later.
  QUON_EXPORT Duration duration_since(Instant earlier) const;
  Duration saturating_duration_since(Instant earlier) const { return duration_since(earlier); }
  QUON_EXPORT Option<Duration> checked_duration_since(Instant earlier) const;
  QUON_EXPORT Duration elapsed() const;
  QUON_EXPORT Option<Instant> checked_add(Duration d) const;
  QUON_EXPORT Option<Instant> checked_sub(Duration d) const;

  // Panic "overflow when adding duration to instant" / "... subtracting duration from
  // instant".
  QUON_EXPORT Instant operator+(Duration d) const;
  QUON_EXPORT Instant operator-(Duration d) const;
  Instant& operator+=(Duration d) { return *this = *this + d; }
  Instant& operator-=(Duration d) { return *this = *this - d; }
  Duration operator-(Instant earlier) const { return duration_since(earlier); }

  constexpr bool operator==(const Instant&) const = default;
  constexpr auto operator<=>(const Instant& o) const { return t <=> o.t; }
};
static_assert(sizeof(Instant) == 12);

// How far the argument of `SystemTime::duration_since` was after the time asked.
struct SystemTimeError {
  Duration d;
  Duration duration() const { return d; }
};

struct SystemTime {
  Timespec t;

  QUON_EXPORT static SystemTime now();

  QUON_EXPORT ::quon::core::result::Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const;
  QUON_EXPORT ::quon::core::result::Result<Duration, SystemTimeError> elapsed() const;
  QUON_EXPORT Option<SystemTime> checked_add(Duration d) const;
  QUON_EXPORT Option<SystemTime> checked_sub(Duration d) const;
  QUON_EXPORT SystemTime operator+(Duration d) const;
  QUON_EXPORT SystemTime operator-(Duration d) const;
  SystemTime& operator+=(Duration d) { return *this = *this + d; }
  SystemTime& operator-=(Duration d) { return *this = *this - d; }

  constexpr bool operator==(const SystemTime&) const = default;
  constexpr auto operator<=>(const SystemTime& o) const { return t <=> o.t; }
};
static_assert(sizeof(SystemTime) == 12);

inline constexpr SystemTime UNIX_EPOCH{Timespec{0, 0}};

// "Instant { tv_sec: 5, tv_nsec: 7 }", "SystemTime { ... }".
QUON_EXPORT core::fmt::Result debug_instant(const void* i, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_system_time(const void* t, core::fmt::Formatter* f);
// "second time provided was later than self".
QUON_EXPORT core::fmt::Result display_system_time_error(const void* e, core::fmt::Formatter* f);

}  // namespace quon::std::time
