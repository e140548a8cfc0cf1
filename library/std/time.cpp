/*
 * Reads two clocks and does duration arithmetic on the resulting times, with the calculation
 * itself left to Timespec. The checked forms pass its failure on as None, and the plus and minus
 * operators build on them and panic instead. Differences go through sub_timespec, whose error also
 * carries a Duration: the monotonic type drops it, the wall-clock type hands it to the caller.
 */
#include "std/time.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::time {

namespace {

constexpr Str ADD_OVERFLOW = "overflow when adding duration to instant"_s;
constexpr Str SUB_OVERFLOW = "overflow when subtracting duration from instant"_s;
constexpr Str LATER_THAN_SELF = "second time provided was later than self"_s;

using sys::pal::unix::time::MONOTONIC;
using sys::pal::unix::time::REALTIME;

// Shared by both debug functions, so the two fields print directly under the outer type's name
// with no nested Timespec. The formatter given for each field has to match that field's integer
// type.
core::fmt::Result debug_timespec(Str name, const Timespec& t, core::fmt::Formatter* f) {
  return f->debug_struct_field2_finish(
      name, "tv_sec"_s, core::fmt::debug_ref<core::fmt::num::debug_i64>(&t.tv_sec), "tv_nsec"_s,
      core::fmt::debug_ref<core::fmt::num::debug_u32>(&t.tv_nsec));
}

}  // namespace

Instant Instant::now() { return Instant{Timespec::now(MONOTONIC)}; }

Duration Instant::duration_since(Instant earlier) const {
  // With self at 3 s and earlier at 5 s the checked form gives None, which becomes zero here.
  return checked_duration_since(earlier).unwrap_or(Duration::zero());
}

Option<Duration> Instant::checked_duration_since(Instant earlier) const {
  ::quon::core::result::Result<Duration, Duration> r = t.sub_timespec(earlier.t);
  if (r.is_err()) return None;
  return r.value();
}

// The fresh reading is self and the stored one is earlier, so a start that still lies ahead yields
// zero.
Duration Instant::elapsed() const { return now().duration_since(*this); }

Option<Instant> Instant::checked_add(Duration d) const {
  Option<Timespec> r = t.checked_add_duration(d);
  if (r.is_none()) return None;
  return Instant{*r};
}

Option<Instant> Instant::checked_sub(Duration d) const {
  Option<Timespec> r = t.checked_sub_duration(d);
  if (r.is_none()) return None;
  return Instant{*r};
}

Instant Instant::operator+(Duration d) const {
  Option<Instant> r = checked_add(d);
  // The None test must precede the dereference below, which needs a value.
  if (r.is_none()) core::panicking::panic(ADD_OVERFLOW, QUON_HERE);
  return *r;
}

Instant Instant::operator-(Duration d) const {
  Option<Instant> r = checked_sub(d);
  if (r.is_none()) core::panicking::panic(SUB_OVERFLOW, QUON_HERE);
  return *r;
}

SystemTime SystemTime::now() { return SystemTime{Timespec::now(REALTIME)}; }

::quon::core::result::Result<Duration, SystemTimeError> SystemTime::duration_since(SystemTime earlier) const {
  ::quon::core::result::Result<Duration, Duration> r = t.sub_timespec(earlier.t);
  // The error keeps the gap in the other direction: self at 10 s and earlier at 12 s give an error
  // holding 2 s.
  if (r.is_err()) return Err(SystemTimeError{r.err()});
  return Ok(r.value());
}

::quon::core::result::Result<Duration, SystemTimeError> SystemTime::elapsed() const {
  // Fails when the wall clock now reads less than this time, for example after being set back.
  return now().duration_since(*this);
}

Option<SystemTime> SystemTime::checked_add(Duration d) const {
  Option<Timespec> r = t.checked_add_duration(d);
  if (r.is_none()) return None;
  return SystemTime{*r};
}

Option<SystemTime> SystemTime::checked_sub(Duration d) const {
  Option<Timespec> r = t.checked_sub_duration(d);
  if (r.is_none()) return None;
  return SystemTime{*r};
}

SystemTime SystemTime::operator+(Duration d) const {
  Option<SystemTime> r = checked_add(d);
  if (r.is_none()) core::panicking::panic(ADD_OVERFLOW, QUON_HERE);
  return *r;
}

SystemTime SystemTime::operator-(Duration d) const {
  Option<SystemTime> r = checked_sub(d);
  if (r.is_none()) core::panicking::panic(SUB_OVERFLOW, QUON_HERE);
  return *r;
}

core::fmt::Result debug_instant(const void* i, core::fmt::Formatter* f) {
  return debug_timespec("Instant"_s, static_cast<const Instant*>(i)->t, f);
}

core::fmt::Result debug_system_time(const void* t, core::fmt::Formatter* f) {
  return debug_timespec("SystemTime"_s, static_cast<const SystemTime*>(t)->t, f);
}

// The error value is ignored; the size of the gap is available only through its duration method.
core::fmt::Result display_system_time_error(const void*, core::fmt::Formatter* f) {
  return f->pad(LATER_THAN_SELF);
}

}  // namespace quon::std::time
