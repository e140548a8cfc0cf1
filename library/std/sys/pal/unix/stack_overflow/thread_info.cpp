#include "std/sys/pal/unix/stack_overflow/thread_info.h"

#include <new>
#include <utility>

#include "alloc/vec.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/sync/annotate.h"
#include "std/sys/sync/mutex/futex.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/stdio/unix.h"

namespace quon::std::sys::pal::unix::stack_overflow::thread_info {

namespace {

struct Entry {
  usize thread;  // identity: the address of the thread's errno
  ThreadInfo info;
};

// The map: entries sorted by identity, so that a lookup is a binary search that needs no
// allocation. The vector is built in place on the first write and never released (a static
// with a destructor would run at exit, while other threads may still fault).
alignas(Vec<Entry>) constinit unsigned char THREAD_INFO[sizeof(Vec<Entry>)] = {};
constinit ::std::atomic<bool> THREAD_INFO_BUILT{false};

Vec<Entry>* map_if_built() {
  return THREAD_INFO_BUILT.load(::std::memory_order_acquire)
             ? ::std::launder(reinterpret_cast<Vec<Entry>*>(THREAD_INFO))
             : nullptr;
}

// Writers only, under LOCK.
Vec<Entry>& map_for_writing() {
  if (!THREAD_INFO_BUILT.load(::std::memory_order_relaxed)) {
    ::new (static_cast<void*>(THREAD_INFO)) Vec<Entry>();
    THREAD_INFO_BUILT.store(true, ::std::memory_order_release);
  }
  return *map_if_built();
}

// The first index whose identity is not below `thread`.
usize lower_bound(const Vec<Entry>& map, usize thread) {
  usize lo = 0, hi = map.len();
  const Entry* e = map.as_ptr();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (e[mid].thread < thread) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

const ThreadInfo* find(const Vec<Entry>* map, usize thread) {
  if (map == nullptr) return nullptr;
  usize i = lower_bound(*map, thread);
  return i < map->len() && map->as_ptr()[i].thread == thread ? &map->as_ptr()[i].info : nullptr;
}

// Held by every writer.
constinit sync::mutex::futex::Mutex LOCK;
// 0 when free, else the owner's identity.
constinit ::std::atomic<usize> SPIN_LOCK{0};

struct UnlockOnDrop {
  UnlockOnDrop() = default;
  UnlockOnDrop(const UnlockOnDrop&) = delete;
  UnlockOnDrop& operator=(const UnlockOnDrop&) = delete;
  ~UnlockOnDrop() {
    QUON_HAPPENS_BEFORE(&SPIN_LOCK);
    SPIN_LOCK.store(0, ::std::memory_order_release);
  }
};

usize current_identity() { return reinterpret_cast<usize>(os::errno_location()); }

constexpr Str NOT_RECURSIVE =
    "internal error: entered unreachable code: the thread info setup logic isn't recursive"_s;
constexpr Str DEADLOCK = "deadlock in SIGSEGV handler"_s;

// The writers' acquisition of the spin lock; the outer mutex is already held.
[[nodiscard]] UnlockOnDrop spin_lock_in_setup(usize me) {
  for (;;) {
    usize holder = 0;
    QUON_ATOMIC_WORD(SPIN_LOCK);
    if (SPIN_LOCK.compare_exchange_strong(holder, me, ::std::memory_order_acquire,
                                          ::std::memory_order_relaxed)) {
      QUON_HAPPENS_AFTER(&SPIN_LOCK);
      return UnlockOnDrop{};
    }
    if (holder == me) core::panicking::panic(NOT_RECURSIVE, QUON_HERE);
    // Only a thread handling a stack overflow holds it against us, and it is about to
    // end the process.
    os::pause();
  }
}

}  // namespace

void set_current_info(GuardRange guard_page_range, Option<String> thread_name) {
  usize me = current_identity();
  sync::mutex::futex::Mutex::Guard held{LOCK};
  Vec<Entry>& map = map_for_writing();
  // The replaced name is freed once the spin lock is released.
  Option<String> replaced;
  {
    UnlockOnDrop spin = spin_lock_in_setup(me);
    // Growing moves the entries, so it happens under the spin lock like every change.
    usize i = lower_bound(map, me);
    Entry* e = map.as_mut_ptr();
    if (i < map.len() && e[i].thread == me) {
      e[i].info.guard_page_range = guard_page_range;
      replaced = ::std::move(e[i].info.thread_name);
      e[i].info.thread_name = ::std::move(thread_name);
    } else {
      map.push(Entry{me, ThreadInfo{guard_page_range, ::std::move(thread_name)}});
      e = map.as_mut_ptr();
      for (usize j = map.len() - 1; j > i; --j) ::std::swap(e[j], e[j - 1]);
    }
  }
}

void delete_current_info() {
  usize me = current_identity();
  sync::mutex::futex::Mutex::Guard held{LOCK};
  Vec<Entry>* map = map_if_built();
  if (map == nullptr) return;
  Option<Entry> removed;  // freed once the spin lock is released
  {
    UnlockOnDrop spin = spin_lock_in_setup(me);
    usize i = lower_bound(*map, me);
    Entry* e = map->as_mut_ptr();
    if (i < map->len() && e[i].thread == me) {
      for (usize j = i; j + 1 < map->len(); ++j) ::std::swap(e[j], e[j + 1]);
      removed = map->pop();
    }
  }
}

void with_current_info_raw(void (*f)(const ThreadInfo* info, void* context), void* context) {
  usize me = current_identity();
  for (u32 attempt = 0; attempt < HANDLER_LOCK_ATTEMPTS; ++attempt) {
    usize holder = 0;
    QUON_ATOMIC_WORD(SPIN_LOCK);
    if (SPIN_LOCK.compare_exchange_weak(holder, me, ::std::memory_order_acquire,
                                        ::std::memory_order_relaxed)) {
      QUON_HAPPENS_AFTER(&SPIN_LOCK);
      UnlockOnDrop spin;
      f(find(map_if_built(), me), context);
      return;
    }
    if (holder == me)
      QUON_RTABORT("a thread received SIGSEGV while modifying its stack overflow information");
    __builtin_ia32_pause();
  }
  stdio::unix::Stderr err;
  (void)err.write_all(DEADLOCK.ptr, DEADLOCK.len);
  f(nullptr, context);
}

usize record_count() {
  sync::mutex::futex::Mutex::Guard held{LOCK};
  Vec<Entry>* map = map_if_built();
  return map != nullptr ? map->len() : 0;
}

}  // namespace quon::std::sys::pal::unix::stack_overflow::thread_info
