#include "std/sys/pal/unix/time.h"

#include <errno.h>
#include <time.h>

#include "core/panic/location.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/sys/internal/expect_io.h"
#include "std/sys/pal/unix/weak.h"

// glibc 2.34 and later export the clock read with 64-bit seconds on 32-bit targets; it is
// an optional entry, looked up at run time. Its record is 16 bytes: 64-bit seconds, 32-bit
// nanoseconds, 4 bytes of padding.
namespace {
struct Timespec64 {
  long long tv_sec;
  long tv_nsec;
  long padding;
};
static_assert(sizeof(Timespec64) == 16);
}  // namespace

namespace quon::std::sys::pal::unix::time {

static_assert(REALTIME == CLOCK_REALTIME && MONOTONIC == CLOCK_MONOTONIC);

namespace {
// The 64-bit-time clock read of glibc 2.34 and later; older C libraries have only the
// 32-bit one, whose seconds are sign-extended below.
constinit weak::Weak<int(clockid_t, Timespec64*)> CLOCK_GETTIME64{"__clock_gettime64",
                                                                 "GLIBC_2.34"};
}  // namespace

namespace {

using IoError = ::quon::std::io::Error;

constexpr Str UNWRAP_ERR = "called `Result::unwrap()` on an `Err` value"_s;

// A clock that cannot be read is treated as impossible: the unwrap panic with the error.
[[noreturn, gnu::cold, gnu::noinline]] void clock_failed(IoError error, const Location* location) {
  internal::expect_io::expect_failed(UNWRAP_ERR, static_cast<IoError&&>(error), location);
}

[[noreturn, gnu::cold, gnu::noinline]] void invalid_timestamp(const Location* location) {
  clock_failed(IoError::from_static(&::quon::std::io::error::const_error::INVALID_TIMESTAMP),
               location);
}

// The published places of a failed read and of nanoseconds out of range, for each entry.
constexpr Str TIME_FILE = Str::lit("library/std/src/sys/pal/unix/time");
constexpr Location READ64_FAILED_AT{TIME_FILE, 124, 72};
constexpr Location NANOS64_INVALID_AT{TIME_FILE, 126, 73};
constexpr Location READ32_FAILED_AT{TIME_FILE, 131, 68};
constexpr Location NANOS32_INVALID_AT{TIME_FILE, 133, 58};

}  // namespace

// Where the C library lacks the 64-bit entry: the 32-bit one, its seconds sign-extended.
[[gnu::noinline]] static Timespec now_32(i32 clock) {
  struct timespec t{};
  if (::clock_gettime(clock, &t) != 0)
    clock_failed(IoError::from_raw_os_error(errno), &READ32_FAILED_AT);
  if (u32(t.tv_nsec) >= core::time::NANOS_PER_SEC) invalid_timestamp(&NANOS32_INVALID_AT);
  return Timespec{i64(t.tv_sec), u32(t.tv_nsec)};
}

Timespec Timespec::now(i32 clock) {
  // The 64-bit entry's read is inlined here, so that the common case is a handful of
  // instructions around the C library's call; the failures are out of line.
  auto* clock_gettime64_entry = CLOCK_GETTIME64.get();
  if (__builtin_expect(clock_gettime64_entry == nullptr, 0)) return now_32(clock);
  Timespec64 t;
  if (clock_gettime64_entry(clock, &t) != 0)
    clock_failed(IoError::from_raw_os_error(errno), &READ64_FAILED_AT);
  if (u32(t.tv_nsec) >= core::time::NANOS_PER_SEC) invalid_timestamp(&NANOS64_INVALID_AT);
  // The C library stores the seconds as two 32-bit halves; one 64-bit load of them cannot
  // take its value from those stores and waits until they reach the cache, which costs
  // about a fifth of the whole read. Two 32-bit loads are forwarded at once.
  // (The empty asm keeps the compiler from merging the two loads back into one.)
  u32 half[2];
  __builtin_memcpy(half, &t.tv_sec, sizeof half);
  asm("" : "+r"(half[0]), "+r"(half[1]));
  return Timespec{i64((u64(half[1]) << 32) | half[0]), u32(t.tv_nsec)};
}

::quon::core::result::Result<Timespec, InvalidTimestamp> Timespec::new_(i64 tv_sec, i64 tv_nsec) {
  if (tv_nsec < 0 || tv_nsec >= i64(core::time::NANOS_PER_SEC)) return Err(InvalidTimestamp{});
  return Ok(Timespec{tv_sec, u32(tv_nsec)});
}

::quon::core::result::Result<Duration, Duration> Timespec::sub_timespec(const Timespec& other) const {
  if (*this < other) {
    ::quon::core::result::Result<Duration, Duration> r = other.sub_timespec(*this);
    return Err(r.value());
  }
  u64 secs;
  u32 nanos;
  if (tv_nsec >= other.tv_nsec) {
    secs = u64(tv_sec) - u64(other.tv_sec);
    nanos = tv_nsec - other.tv_nsec;
  } else {
    secs = u64(tv_sec) - u64(other.tv_sec) - 1;
    nanos = tv_nsec + core::time::NANOS_PER_SEC - other.tv_nsec;
  }
  return Ok(Duration::new_(secs, nanos));
}

Option<Timespec> Timespec::checked_add_duration(const Duration& d) const {
  // Both builtins compute exactly and check that the result fits i64, so an unsigned
  // number of seconds above i64::MAX still works from a negative time.
  i64 secs;
  if (__builtin_add_overflow(tv_sec, d.secs, &secs)) return None;
  u32 nanos = tv_nsec + d.nanos;
  if (nanos >= core::time::NANOS_PER_SEC) {
    nanos -= core::time::NANOS_PER_SEC;
    if (__builtin_add_overflow(secs, i64(1), &secs)) return None;
  }
  return Timespec{secs, nanos};
}

Option<Timespec> Timespec::checked_sub_duration(const Duration& d) const {
  i64 secs;
  if (__builtin_sub_overflow(tv_sec, d.secs, &secs)) return None;
  i32 nanos = i32(tv_nsec) - i32(d.nanos);
  if (nanos < 0) {
    nanos += i32(core::time::NANOS_PER_SEC);
    if (__builtin_sub_overflow(secs, i64(1), &secs)) return None;
  }
  return Timespec{secs, u32(nanos)};
}

}  // namespace quon::std::sys::pal::unix::time
