// Owned heap values: `Box<T>` for a value of a known type, `DynBox<Table>` for a value
// known only through a dynamic table (panic payloads, hooks, callables), and `AnyBox`, the
// owned dynamically typed value (`DynBox` over the `dyn Any` table; its borrowed
// counterpart is `core::any::AnyRef`).
//
// A `Box` comes from `exchange_malloc` and, when dropped, runs T's destructor and returns
// the block with T's size and alignment. A `DynBox` owns (data, table) where the table
// starts with the common header: dropping it runs the header's destructor in place, then
// frees the block with the header's size and alignment (no free when the size is 0, whose
// pointer is dangling). Both are move-only; a moved-from box owns nothing.
// Their destructors are `noexcept(false)`: the value's own destructor is the owner's code
// (a hook, a payload) and may panic; that panic unwinds out of the drop like any other.
// Where an owned value crosses a C-ABI or function-pointer boundary it travels as its raw
// two words: `into_raw` on the sending side, `from_raw` on the receiving one.
//
//   Box<Point> p = Box<Point>::make(1, 2);
//   AnyBox any = AnyBox::make(String::from("x"_s), &any_vtable_of<String>);
//   core::any::AnyRef raw = any.into_raw();   // ... later: AnyBox back = AnyBox::from_raw(raw);
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "alloc/alloc.h"
#include "core/any.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/panic/panic_payload.h"
#include "core/types.h"

namespace quon::alloc::boxed {

template <class T>
class Box {
 public:
  template <class... A>
  static Box make(A&&... args) {
    void* p = alloc::exchange_malloc(sizeof(T), alignof(T));
    return Box(::new (p) T(::std::forward<A>(args)...));
  }
  // Takes ownership of a pointer obtained from `into_raw`.
  static Box from_raw(T* raw) { return Box(raw); }

  Box(Box&& o) noexcept : ptr_(o.ptr_) { o.ptr_ = nullptr; }
  Box& operator=(Box&& o) {
    if (this != &o) {
      reset();
      ptr_ = o.ptr_;
      o.ptr_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() noexcept(false) { reset(); }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  // Gives up ownership; the caller frees through `from_raw`.
  T* into_raw() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  explicit Box(T* p) : ptr_(p) {}
  void reset() {
    if (ptr_ == nullptr) return;
    T* p = ptr_;
    ptr_ = nullptr;
    p->~T();
    __quon_dealloc(p, sizeof(T), alignof(T));
  }

  T* ptr_;
};
static_assert(sizeof(Box<int>) == sizeof(void*));

// Drops the value at `data` in place, then frees its block with the header's size and
// alignment (nothing to free for size 0).
QUON_EXPORT void drop_dyn_box(void* data, const VTableHeader* header);

template <class Table>
class DynBox {
 public:
  // Moves `value` into a new heap block described by `table` (whose header must be T's).
  template <class T>
  static DynBox make(T&& value, const Table* table) {
    using V = ::std::decay_t<T>;
    void* p = alloc::exchange_malloc(sizeof(V), alignof(V));
    ::new (p) V(::std::forward<T>(value));
    return DynBox(DynRef<Table>{p, table});
  }
  static DynBox from_raw(DynRef<Table> raw) { return DynBox(raw); }

  DynBox(DynBox&& o) noexcept : ref_(o.ref_) { o.ref_ = DynRef<Table>{nullptr, nullptr}; }
  DynBox& operator=(DynBox&& o) {
    if (this != &o) {
      reset();
      ref_ = o.ref_;
      o.ref_ = DynRef<Table>{nullptr, nullptr};
    }
    return *this;
  }
  DynBox(const DynBox&) = delete;
  DynBox& operator=(const DynBox&) = delete;
  ~DynBox() noexcept(false) { reset(); }

  bool is_empty() const { return ref_.vtable == nullptr; }
  // The borrowed reference (still owned by this box).
  DynRef<Table> get() const { return ref_; }
  void* data() const { return ref_.data; }
  const Table* vtable() const { return ref_.vtable; }
  DynRef<Table> into_raw() {
    DynRef<Table> r = ref_;
    ref_ = DynRef<Table>{nullptr, nullptr};
    return r;
  }

 private:
  explicit DynBox(DynRef<Table> r) : ref_(r) {}
  void reset() {
    if (ref_.vtable == nullptr) return;
    DynRef<Table> r = into_raw();
    drop_dyn_box(r.data, &r.header());
  }

  DynRef<Table> ref_;
};
static_assert(sizeof(DynBox<VTableHeader>) == 8);

// An owned, heap-allocated dynamically typed value: a panic payload once it has left its
// panic. Dropping it runs the value's destructor and frees its block.
using AnyBox = DynBox<core::any::AnyVTable>;

// The table of a callable `R(Args...)` for a concrete function object F.
template <class F, class R, class... Args>
inline constexpr FnVTable<R, Args...> fn_vtable_of{
    core::dynamic::header_of<F>(),
    [](void* self, Args... args) -> R {
      return (*static_cast<F*>(self))(::std::forward<Args>(args)...);
    },
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::AnyBox;
using alloc::boxed::Box;
using alloc::boxed::DynBox;
}  // namespace quon
