/*
 * Computes a CPU quota first, then uses it to cap a processor count: the bits set in the affinity
 * mask, or the online count when the mask yields nothing.
 */
#include "std/thread/available_parallelism.h"

#include "std/io/error/const_error.h"
#include "std/sys/thread/unix.h"
#include "std/sys/thread/unix/cgroups.h"

namespace quon::std::thread {

namespace {

usize count_cpus(const sys::thread::unix::CpuSet& set) {
  usize n = 0;
  for (usize i = 0; i < sizeof set.bits; i += 4) {
    u32 word;
    // The copy avoids any alignment demand on `bits`; a word of 0x0000000F adds 4. The size of
    // `bits` must be a multiple of 4, or the last copy overruns.
    __builtin_memcpy(&word, set.bits + i, 4);
    n += usize(__builtin_popcount(word));
  }
  return n;
}

usize min(usize a, usize b) { return a < b ? a : b; }

}  // namespace

io::Result<usize> detail::parallelism_within(usize quota) {
  sys::thread::unix::CpuSet set;
  if (sys::thread::unix::get_affinity(&set).is_ok()) {
    usize count = count_cpus(set);
    if (count != 0) return Ok(min(count, quota));
  }
  io::Result<isize> online = sys::thread::unix::online_processors();
  if (online.is_err()) return Err(static_cast<io::Error&&>(online.err()));
  if (online.value() == 0) return Err(io::Error::from_static(&io::error::const_error::PARALLELISM_UNKNOWN));
  return Ok(min(usize(online.value()), quota));
}

io::Result<usize> available_parallelism() {
  usize quota = sys::thread::unix::cgroups::quota();
  // With 8 CPUs, a quota of 0 would otherwise give min(8, 0) = 0.
  return detail::parallelism_within(quota == 0 ? 1 : quota);
}

}  // namespace quon::std::thread
