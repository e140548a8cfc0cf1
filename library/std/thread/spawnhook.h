// Spawn hooks: code that runs in a thread and attaches work to every thread it spawns
// later. `add_spawn_hook(hook)` adds `hook` to the calling thread's list; when the thread
// spawns a child, each hook of the list runs in the parent with the child's `Thread` handle
// and may return a run-once closure, which then runs in the child before the child's own
// closure. The child takes over the parent's list, so grandchildren get the same hooks.
//
// A list is a chain of shared, reference-counted nodes, newest first: adding a hook puts a
// new node in front of the current head, so parent and child share every node that existed
// at spawn time and a later addition in either is seen only by its own children. Hooks run
// in list order, the most recently added first. Nodes are never changed once linked, so
// sharing needs only the atomic counts; a list is freed node by node, iteratively, when its
// last reference goes.
//
// Each thread's list lives in the thread-local `SPAWN_HOOKS` (not yet used, alive, or
// destroyed at thread exit). A thread that spawns after its list was destroyed passes no
// hooks on; adding a hook then is the thread-local access error.
//
//   std::thread::spawnhook::add_spawn_hook([](const Thread& child) {
//     return [] { /* runs first in the child */ };
//   });
#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "alloc/boxed.h"
#include "alloc/vec.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/types.h"
#include "std/thread/thread.h"

namespace quon::std::thread::spawnhook {

// A run-once closure: `call` runs the value and drops it in place, also when the run
// panics; the owner frees the block.
using RunOnceVTable = FnVTable<void>;
using RunOnce = DynRef<RunOnceVTable>;
// A hook: `call` with the child's handle returns a run-once closure, or {null, null}.
using HookVTable = FnVTable<RunOnce, const Thread*>;
using HookRef = DynRef<HookVTable>;

struct SpawnHook {
  ::std::atomic<usize> refcount;
  HookRef hook;     // owned
  SpawnHook* next;  // one reference owned by this node, or null
};

// A reference to a list (its head node), or the empty list.
class SpawnHooks {
 public:
  constexpr SpawnHooks() : first_(nullptr) {}
  explicit SpawnHooks(SpawnHook* first) : first_(first) {}
  SpawnHooks(SpawnHooks&& o) : first_(o.first_) { o.first_ = nullptr; }
  SpawnHooks& operator=(SpawnHooks&& o) {
    if (this != &o) {
      SpawnHooks old(static_cast<SpawnHooks&&>(*this));
      first_ = o.first_;
      o.first_ = nullptr;
    }
    return *this;
  }
  SpawnHooks(const SpawnHooks&) = delete;
  SpawnHooks& operator=(const SpawnHooks&) = delete;
  // Drops this reference; nodes whose count reaches 0 are freed one after the other.
  ~SpawnHooks() {
    if (first_ != nullptr) drop_chain(first_);
  }

  SpawnHook* first() const { return first_; }
  // Gives up this reference without dropping it.
  SpawnHook* into_raw() {
    SpawnHook* p = first_;
    first_ = nullptr;
    return p;
  }
  // Another reference to the same list.
  SpawnHooks clone() const {
    if (first_ != nullptr) first_->refcount.fetch_add(1, ::std::memory_order_relaxed);
    return SpawnHooks(first_);
  }

  QUON_EXPORT static void drop_chain(SpawnHook* first) noexcept;

 private:
  SpawnHook* first_;
};
static_assert(sizeof(SpawnHooks) == 4);

// Drops an owned closure that will not run (its value in place, then its block). Its drop
// may not unwind from here: these drops happen while a spawn is being cleaned up, where a
// second panic could not propagate.
QUON_EXPORT void drop_owned_closure(void* data, const VTableHeader* header) noexcept;

// What a parent hands to its child: the list the child takes over and the closures the
// hooks returned, in list order.
struct ChildSpawnHooks {
  SpawnHooks hooks;
  Vec<RunOnce> to_run;  // owned; dropped unrun when the child never starts

  ChildSpawnHooks() = default;
  ChildSpawnHooks(SpawnHooks h, Vec<RunOnce> v)
      : hooks(static_cast<SpawnHooks&&>(h)), to_run(static_cast<Vec<RunOnce>&&>(v)) {}
  ChildSpawnHooks(ChildSpawnHooks&&) = default;
  ~ChildSpawnHooks() {
    for (RunOnce& f : to_run) drop_owned_closure(f.data, &f.header());
  }

  // In the child: takes over the list (dropping the child's own), then runs and frees each
  // closure in order. A destroyed list slot is the thread-local access error.
  void run() &&;
};

// In the parent, for a child about to start: every hook of the calling thread's list called
// with `thread`. Nothing when the calling thread's list is already destroyed.
ChildSpawnHooks run_spawn_hooks(const Thread& thread);

// Puts a hook (owned, taken over) in front of the calling thread's list.
QUON_EXPORT void add_spawn_hook_raw(HookRef hook);

// A run-once closure in a new heap block.
template <class G>
DynBox<RunOnceVTable> box_run_once(G g) {
  static constexpr RunOnceVTable TABLE{
      core::dynamic::header_of<G>(),
      [](void* self) {
        // Moved out first: a panicking run drops the value on its way out.
        G* p = static_cast<G*>(self);
        G g(static_cast<G&&>(*p));
        p->~G();
        g();
      },
  };
  return DynBox<RunOnceVTable>::make(static_cast<G&&>(g), &TABLE);
}

// Adds `hook`, a callable taking `const Thread&` and returning a callable `void()` to run in
// the child, or returning nothing.
template <class F>
void add_spawn_hook(F hook) {
  using G = decltype(::std::declval<const F&>()(::std::declval<const Thread&>()));
  static constexpr HookVTable TABLE{
      core::dynamic::header_of<F>(),
      [](void* self, const Thread* t) -> RunOnce {
        if constexpr (::std::is_void_v<G>) {
          (*static_cast<const F*>(self))(*t);
          return RunOnce{nullptr, nullptr};
        } else {
          return box_run_once((*static_cast<const F*>(self))(*t)).into_raw();
        }
      },
  };
  add_spawn_hook_raw(DynBox<HookVTable>::make(static_cast<F&&>(hook), &TABLE).into_raw());
}

}  // namespace quon::std::thread::spawnhook
