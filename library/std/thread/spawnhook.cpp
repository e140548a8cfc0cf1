#include "std/thread/spawnhook.h"

#include "core/intrinsics/abort_on_unwind.h"
#include "core/panic/location.h"
#include "std/sys/thread_local/native/eager.h"
#include "std/thread/local.h"

namespace quon::std::thread::spawnhook {

namespace {

// This thread's list, held as the list's raw head; the slot's destructor drops the list.
void drop_list(SpawnHook* head) { SpawnHooks dropped(head); }
namespace eager = sys::thread_local_::native::eager;
constinit thread_local eager::PointerSlot<SpawnHook, drop_list> SPAWN_HOOKS;

// The block of a closure whose value is already gone.
void free_block(RunOnce f) {
  const VTableHeader& h = f.header();
  if (h.size != 0) __quon_dealloc(f.data, h.size, h.align);
}

void free_node(SpawnHook* node) {
  drop_owned_closure(node->hook.data, &node->hook.header());
  __quon_dealloc(node, sizeof(SpawnHook), alignof(SpawnHook));
}

}  // namespace

void drop_owned_closure(void* data, const VTableHeader* header) noexcept {
  struct Owned {
    void* data;
    const VTableHeader* header;
  } owned{data, header};
  core::intrinsics::abort_on_unwind(
      [](void* p) {
        auto* o = static_cast<Owned*>(p);
        alloc::boxed::drop_dyn_box(o->data, o->header);
      },
      &owned, core::intrinsics::UnwindGuard::CannotUnwind);
}

// A long chain is freed in a loop, never by recursion through `next`.
void SpawnHooks::drop_chain(SpawnHook* node) noexcept {
  while (node != nullptr) {
    if (node->refcount.fetch_sub(1, ::std::memory_order_release) != 1) return;
    ::std::atomic_thread_fence(::std::memory_order_acquire);
    SpawnHook* next = node->next;
    node->next = nullptr;
    free_node(node);
    node = next;
  }
}

void add_spawn_hook_raw(HookRef hook) {
  SpawnHook** head = SPAWN_HOOKS.get();
  if (head == nullptr) {
    drop_owned_closure(hook.data, &hook.header());
    local::panic_access_error(QUON_HERE);
  }
  void* block = alloc::alloc::exchange_malloc(sizeof(SpawnHook), alignof(SpawnHook));
  // The new node takes over the slot's reference to the old head.
  *head = ::new (block) SpawnHook{{1}, hook, *head};
}

ChildSpawnHooks run_spawn_hooks(const Thread& thread) {
  SpawnHook** slot = SPAWN_HOOKS.get();
  if (slot == nullptr) return ChildSpawnHooks{};
  SpawnHook* head = *slot;  // the slot keeps its reference; the child gets another
  if (head != nullptr) head->refcount.fetch_add(1, ::std::memory_order_relaxed);
  ChildSpawnHooks child{SpawnHooks(head), Vec<RunOnce>()};
  for (SpawnHook* node = child.hooks.first(); node != nullptr; node = node->next) {
    RunOnce f = node->hook.vtable->call(node->hook.data, &thread);
    if (f.vtable != nullptr) child.to_run.push(f);
  }
  return child;
}

void ChildSpawnHooks::run() && {
  Vec<RunOnce> closures = static_cast<Vec<RunOnce>&&>(to_run);
  to_run = Vec<RunOnce>();
  // A panic here goes on to the thread's catch. A closure that panics has dropped its value
  // on the way out; its block is freed and the closures not yet run are dropped unrun.
  struct Remaining {
    Vec<RunOnce>& closures;
    usize next = 0;
    RunOnce running{nullptr, nullptr};
    ~Remaining() {
      if (running.vtable != nullptr) free_block(running);
      for (usize i = next; i < closures.len(); ++i)
        drop_owned_closure(closures[i].data, &closures[i].header());
    }
  } remaining{closures};
  // A new thread's slot is unused; with nothing inherited it stays so, and the thread
  // registers no destructor for it.
  if (hooks.first() != nullptr || SPAWN_HOOKS.state != eager::INITIAL) {
    SpawnHook** slot = SPAWN_HOOKS.get();
    if (slot == nullptr) local::panic_access_error(QUON_HERE);
    SpawnHooks old(*slot);
    *slot = hooks.into_raw();
  }
  while (remaining.next < closures.len()) {
    RunOnce f = closures[remaining.next];
    remaining.running = f;
    ++remaining.next;
    f.vtable->call(f.data);
    remaining.running = RunOnce{nullptr, nullptr};
    free_block(f);
  }
}

}  // namespace quon::std::thread::spawnhook
