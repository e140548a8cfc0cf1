/*
 * Implements the shared record behind a thread handle: id, optional owned name and parker state in
 * one reference-counted block. Creation validates and copies the name, the accessors read it or
 * fall back to "main" by comparing ids, and the last release frees it. Parking and unparking both
 * act on the record's parker word, so any copy of a handle can wake its thread.
 */
#include "std/thread/thread.h"

#include "alloc/alloc.h"
#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/result/unwrap_failed.h"
#include "std/thread/main_thread.h"

namespace quon::std::thread::thread {

namespace {

constexpr Str NAME_WITH_NUL = "thread name may not contain interior null bytes"_s;

// The position of the first NUL in a name and its bytes, for the conversion's panic.
struct NulError {
  usize position;
  Str bytes;
};

core::fmt::Result debug_nul_error(const void* v, core::fmt::Formatter* f) {
  auto* e = static_cast<const NulError*>(v);
  Slice<const u8> bytes{e->bytes.bytes(), e->bytes.len};
  return f->debug_tuple_field2_finish(
      "NulError"_s, core::fmt::debug_ref<core::fmt::num::debug_usize>(&e->position),
      core::fmt::debug_ref<core::fmt::debug_u8_slice>(&bytes));
}

constexpr core::fmt::FmtVTable NUL_ERROR_DEBUG{
    VTableHeader{nullptr, sizeof(NulError), alignof(NulError)}, debug_nul_error};

// Word at a time for longer names, a byte loop for short ones.
Option<usize> find_nul(Str s) {
  usize i = 0;
  if (s.len >= 8) {
    // With 10 bytes this tests the words at 0 and 4 and leaves bytes 8 and 9 to the loop below.
    for (; i + 4 <= s.len; i += 4) {
      u32 w;
      __builtin_memcpy(&w, s.ptr + i, 4);
      // Nonzero exactly when some byte of w is 0. The break keeps i at the start of that word, so
      // for a NUL at 5 the byte loop resumes at 4 and returns 5.
      if (((w - 0x01010101u) & ~w & 0x80808080u) != 0) break;
    }
  }
  for (; i < s.len; ++i)
    if (s.ptr[i] == '\0') return i;
  return None;
}

bool is_main(ThreadId id) {
  Option<ThreadId> main = main_thread_id();
  return main.is_some() && *main == id;
}

}  // namespace

Thread Thread::new_(ThreadId id, Option<Str> name) {
  char* owned = nullptr;
  usize owned_len = 0;
  if (name.is_some()) {
    // Checked before anything is allocated, so the panic has nothing to free. An interior NUL
    // would cut the name short for readers of the C string.
    Option<usize> nul = find_nul(*name);
    if (nul.is_some()) {
      NulError e{*nul, *name};
      core::result::unwrap_failed(NAME_WITH_NUL, DynRef<core::fmt::FmtVTable>{&e, &NUL_ERROR_DEBUG},
                                  QUON_HERE);
    }
    // The stored length counts the terminator: "ab" takes 3 bytes. An empty name still gets a
    // 1-byte block, so it stays distinct from no name, which is null.
    owned_len = name->len + 1;
    owned = static_cast<char*>(alloc::alloc::exchange_malloc(owned_len, 1));
    __builtin_memcpy(owned, name->ptr, name->len);
    owned[name->len] = '\0';
  }
  auto* p = static_cast<ArcInner*>(alloc::alloc::exchange_malloc(sizeof(ArcInner), alignof(ArcInner)));
  // The strong count is the returned handle's; the weak one is held jointly by all strong
  // references until release gives it back.
  new (p) ArcInner{{1}, {1}, Inner{id, owned, owned_len, {PARKER_EMPTY}}};
  return Thread(p);
}

void Thread::release(ArcInner* p) {
  // The release decrements pair with the acquire fence below, so every other holder's use of the
  // record happens before the last one frees it.
  if (p->strong.fetch_sub(1, ::std::memory_order_release) != 1) return;
  ::std::atomic_thread_fence(::std::memory_order_acquire);
  if (p->inner.name != nullptr) {
    p->inner.name[0] = '\0';  // as for every owned C string
    __quon_dealloc(p->inner.name, p->inner.name_len, 1);
  }
  // The name goes with the last strong reference, but the block itself stays while other weak
  // references remain.
  if (p->weak.fetch_sub(1, ::std::memory_order_release) == 1)
    __quon_dealloc(p, sizeof(ArcInner), alignof(ArcInner));
}

Option<Str> Thread::name() const {
  const Inner& in = ptr_->inner;
  // Leaves out the terminator that name_len counts. The returned text borrows from the record, so
  // it must not outlive the last handle.
  if (in.name != nullptr) return Str{in.name, in.name_len - 1};
  if (is_main(in.id)) return "main"_s;
  return None;
}

Option<Str> Thread::cname() const {
  const Inner& in = ptr_->inner;
  if (in.name != nullptr) return Str{in.name, in.name_len};
  // Length 5 takes in the literal's own NUL, matching the owned case above.
  if (is_main(in.id)) return Str{"main", 5};
  return None;
}

void Thread::park() const { sys::sync::thread_parking::futex::park(ptr_->inner.parker); }

void Thread::park_timeout(core::time::Duration d) const {
  sys::sync::thread_parking::futex::park_timeout(ptr_->inner.parker, d);
}

void Thread::unpark_inner(Inner* inner) { sys::sync::thread_parking::futex::unpark(inner->parker); }

namespace {

core::fmt::Result debug_thread_id(const void* id, core::fmt::Formatter* f) {
  u64 v = static_cast<const ThreadId*>(id)->as_u64();
  return f->debug_tuple_field1_finish("ThreadId"_s,
                                      core::fmt::debug_ref<core::fmt::num::debug_u64>(&v));
}

core::fmt::Result debug_name(const void* n, core::fmt::Formatter* f) {
  const Option<Str>* name = static_cast<const Option<Str>*>(n);
  if (name->is_none()) return f->write_str("None"_s);
  return f->debug_tuple_field1_finish("Some"_s,
                                      core::fmt::debug_ref<core::fmt::debug_str>(&**name));
}

}  // namespace

core::fmt::Result debug_thread(const void* t, core::fmt::Formatter* f) {
  auto* th = static_cast<const Thread*>(t);
  ThreadId id = th->id();
  // Goes through name(), so an unnamed main thread prints as Some("main"). Both locals must live
  // until the fields are written, as they are passed by address.
  Option<Str> name = th->name();
  core::fmt::DebugStruct s = f->debug_struct("Thread"_s);
  s.field("id"_s, core::fmt::debug_ref<debug_thread_id>(&id))
      ->field("name"_s, core::fmt::debug_ref<debug_name>(&name));
  return s.finish_non_exhaustive();
}

}  // namespace quon::std::thread::thread
