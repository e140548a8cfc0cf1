#include "std/thread/spawnhook.h"

#include "core/intrinsics/abort_on_unwind.h"
#include "core/panic/location.h"
#include "std/sys/thread_local/abort_on_dtor_unwind.h"
#include "std/sys/thread_local/destructors/linux_like.h"
#include "std/thread/local.h"

namespace quon::std::thread::spawnhook {

namespace {

// This thread's list, held as the list's raw head so that the thread-local stays trivially
// destructible; its destructor is registered on first use and drops the list.
struct HooksSlot {
  SpawnHook* first = nullptr;
  u8 state = 0;  // 0 never used, 1 destructor registered, 2 destroyed
};
constexpr u8 SLOT_UNUSED = 0;
constexpr u8 SLOT_ALIVE = 1;
constexpr u8 SLOT_DESTROYED = 2;
constinit thread_local HooksSlot SPAWN_HOOKS;

void destroy_slot(void* p) {
  sys::thread_local_::abort_on_dtor_unwind::run_guarded(
      [](void* s) {
        auto* slot = static_cast<HooksSlot*>(s);
        slot->state = SLOT_DESTROYED;
        SpawnHooks dropped(slot->first);
        slot->first = nullptr;
      },
      p);
}

// The slot, or null once the thread's destructors have run.
HooksSlot* slot() {
  HooksSlot* s = &SPAWN_HOOKS;
  if (__builtin_expect(s->state == SLOT_ALIVE, 1)) return s;
  if (s->state == SLOT_DESTROYED) return nullptr;
  sys::thread_local_::destructors::linux_like::register_(s, destroy_slot);
  s->state = SLOT_ALIVE;
  return s;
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
  HooksSlot* s = slot();
  if (s == nullptr) {
    drop_owned_closure(hook.data, &hook.header());
    local::panic_access_error(QUON_HERE);
  }
  void* block = alloc::alloc::exchange_malloc(sizeof(SpawnHook), alignof(SpawnHook));
  // The new node takes over the slot's reference to the old head.
  s->first = ::new (block) SpawnHook{{1}, hook, s->first};
}

ChildSpawnHooks run_spawn_hooks(const Thread& thread) {
  HooksSlot* s = slot();
  if (s == nullptr) return ChildSpawnHooks{};
  SpawnHook* head = s->first;  // the slot keeps its reference; the child gets another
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
  // A new thread's slot is unused; with nothing inherited it stays so, and the thread
  // registers no destructor for it.
  if (hooks.first() != nullptr || SPAWN_HOOKS.state != SLOT_UNUSED) {
    HooksSlot* s = slot();
    if (s == nullptr) local::panic_access_error(QUON_HERE);
    SpawnHooks old(s->first);
    s->first = hooks.into_raw();
  }
  for (usize i = 0; i < closures.len(); ++i) {
    RunOnce f = closures[i];
    closures[i] = RunOnce{nullptr, nullptr};
    f.vtable->call(f.data);
    const VTableHeader& h = f.header();
    if (h.size != 0) __quon_dealloc(f.data, h.size, h.align);
  }
}

}  // namespace quon::std::thread::spawnhook
