// The library's reader-writer lock: a state word (bits 0-29 the lock count, 0x3FFFFFFF
// meaning write-locked; bit 30 readers waiting; bit 31 writers waiting) and a writer-notify
// counter that writers sleep on (readers sleep on the state word).
//
// Writers have priority: a new reader blocks as soon as either waiting bit is set, and an
// unlock wakes one writer before any reader. A reader that has slept once may join an
// existing read lock even while writers wait, so readers cannot be starved by a stream of
// writers either. Uncontended read, write and unlock are one atomic instruction each.
// Valid when zero-initialised.
//
//   constinit RwLock lock;
//   lock.read();   ...  lock.read_unlock();
//   lock.write();  ...  lock.write_unlock();
//   { RwLock::ReadGuard r{lock};  ... }              // released at scope end, also by a panic
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/types.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::rwlock::futex {

inline constexpr u32 READ_LOCKED = 1;
inline constexpr u32 MASK = (1u << 30) - 1;
inline constexpr u32 WRITE_LOCKED = MASK;
inline constexpr u32 MAX_READERS = MASK - 1;
inline constexpr u32 READERS_WAITING = 1u << 30;
inline constexpr u32 WRITERS_WAITING = 1u << 31;

constexpr bool is_unlocked(u32 state) { return (state & MASK) == 0; }
constexpr bool is_write_locked(u32 state) { return (state & MASK) == WRITE_LOCKED; }
constexpr bool has_readers_waiting(u32 state) { return state & READERS_WAITING; }
constexpr bool has_writers_waiting(u32 state) { return state & WRITERS_WAITING; }
// Fewer than the maximum of readers and nobody waiting: a reader that has not slept may
// join.
constexpr bool is_read_lockable(u32 state) {
  return (state & MASK) < MAX_READERS && !has_readers_waiting(state) &&
         !has_writers_waiting(state);
}
// A reader that has slept once may join an existing read lock while only writers wait.
constexpr bool is_read_lockable_after_wakeup(u32 state) {
  return (state & MASK) < MAX_READERS && !has_readers_waiting(state) &&
         !is_write_locked(state) && !is_unlocked(state);
}
constexpr bool has_reached_max_readers(u32 state) { return (state & MASK) == MAX_READERS; }

class RwLock {
 public:
  constexpr RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  bool try_read() {
    QUON_ATOMIC_WORD(state);
    u32 s = state.load(::std::memory_order_relaxed);
    while (is_read_lockable(s)) {
      if (state.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state);
        return true;
      }
    }
    return false;
  }
  void read() {
    QUON_ATOMIC_WORD(state);
    u32 s = state.load(::std::memory_order_relaxed);
    if (is_read_lockable(s) &&
        state.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                    ::std::memory_order_relaxed)) {
      QUON_HAPPENS_AFTER(&state);
      return;
    }
    read_contended();
  }
  void read_unlock() {
    QUON_HAPPENS_BEFORE(&state);
    u32 s = state.fetch_sub(READ_LOCKED, ::std::memory_order_release) - READ_LOCKED;
    // Only writers can be waiting when the last reader leaves: readers would have joined.
    if (is_unlocked(s) && has_writers_waiting(s)) wake_writer_or_readers(s);
  }

  bool try_write() {
    QUON_ATOMIC_WORD(state);
    u32 s = state.load(::std::memory_order_relaxed);
    while (is_unlocked(s)) {
      if (state.compare_exchange_weak(s, s + WRITE_LOCKED, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state);
        return true;
      }
    }
    return false;
  }
  void write() {
    QUON_ATOMIC_WORD(state);
    u32 expected = 0;
    if (state.compare_exchange_strong(expected, WRITE_LOCKED, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed)) {
      QUON_HAPPENS_AFTER(&state);
      return;
    }
    write_contended();
  }
  void write_unlock() {
    QUON_HAPPENS_BEFORE(&state);
    u32 s = state.fetch_sub(WRITE_LOCKED, ::std::memory_order_release) - WRITE_LOCKED;
    if (has_readers_waiting(s) || has_writers_waiting(s)) wake_writer_or_readers(s);
  }

  // Scoped holders: the constructor locks, the destructor unlocks.
  class [[nodiscard]] ReadGuard {
   public:
    explicit ReadGuard(RwLock& l) : lock_(l) { lock_.read(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    ~ReadGuard() { lock_.read_unlock(); }

   private:
    RwLock& lock_;
  };
  class [[nodiscard]] WriteGuard {
   public:
    explicit WriteGuard(RwLock& l) : lock_(l) { lock_.write(); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() { lock_.write_unlock(); }

   private:
    RwLock& lock_;
  };

  [[gnu::cold, gnu::noinline]] QUON_EXPORT void read_contended();
  [[gnu::cold, gnu::noinline]] QUON_EXPORT void write_contended();
  [[gnu::cold, gnu::noinline]] QUON_EXPORT void wake_writer_or_readers(u32 state);

  ::std::atomic<u32> state{0};
  ::std::atomic<u32> writer_notify{0};
};
static_assert(sizeof(RwLock) == 8);

}  // namespace quon::std::sys::sync::rwlock::futex
