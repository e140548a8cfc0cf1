/*
 * Keeps the running-thread count that lets a scope wait for its threads. Each spawn increments it,
 * each finished thread decrements it, and the scope's owner parks until it reads 0. The panic flag
 * travels with the count and is read after the wait.
 */
#include "std/thread/scoped.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/thread.h"
#include "std/thread/current.h"

namespace quon::std::thread::scoped {

namespace {
constexpr Str TOO_MANY = "too many running threads in thread scope"_s;
constexpr Str A_THREAD_PANICKED = "a scoped thread panicked"_s;
constexpr usize SIGNED_MAX = usize(-1) >> 1;
}  // namespace

void ScopeData::increment_num_running_threads() {
  // fetch_add returns the count before the addition, so this fires once it was already above
  // SIGNED_MAX. The addition is undone before the panic, or wait_for_threads would never see 0.
  if (num_running_threads.fetch_add(1, ::std::memory_order_relaxed) > SIGNED_MAX) {
    decrement_num_running_threads(false);
    overflow();
  }
}

void ScopeData::overflow() { core::panicking::panic(TOO_MANY, QUON_HERE); }

void ScopeData::decrement_num_running_threads(bool panicked) {
  // The flag must be stored before the release decrement: the acquire load that reads 0 then makes
  // it visible, so relaxed is enough here.
  if (panicked) a_thread_panicked.store(true, ::std::memory_order_relaxed);
  if (num_running_threads.fetch_sub(1, ::std::memory_order_release) == 1) main_thread.unpark();
}

Scope Scope::new_() {
  return Scope(alloc::Arc<ScopeData>::make(current::current()));
}

// Loops because park can return while threads still run, for instance on an unpark meant for
// something else.
void Scope::wait_for_threads() const {
  while ((*data_).num_running_threads.load(::std::memory_order_acquire) != 0) park();
}

void scoped_thread_panicked() { core::panicking::panic(A_THREAD_PANICKED, QUON_HERE); }

core::fmt::Result debug_scope(const void* self, core::fmt::Formatter* f) {
  const ScopeData& d = *static_cast<const Scope*>(self)->data_;
  usize running = d.num_running_threads.load(::std::memory_order_relaxed);
  bool panicked = d.a_thread_panicked.load(::std::memory_order_relaxed);
  core::fmt::DebugStruct s = f->debug_struct("Scope"_s);
  s.field("num_running_threads"_s, core::fmt::debug_ref<core::fmt::num::debug_usize>(&running))
      ->field("a_thread_panicked"_s, core::fmt::debug_ref<core::fmt::debug_bool>(&panicked))
      ->field("main_thread"_s, core::fmt::debug_ref<thread::debug_thread>(&d.main_thread));
  return s.finish_non_exhaustive();
}

}  // namespace quon::std::thread::scoped
