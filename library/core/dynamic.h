// Dynamic references: the one mechanism behind every "value of some type that implements
// an interface" in the library.
//
// A dynamic reference is two words, (data pointer, table pointer). Every table starts
// with the same three slots: destructor (drops the value in place), size and alignment
// of the value, followed by the interface's methods in a fixed order. Sinks
// (`core::fmt::Write`), panic payloads, dynamically typed values (`core::any`) and
// callables all use it, and compiled Quon code builds the same tables for its own types.
//
//   struct MyTable { VTableHeader header; u8 (*method)(void* self, u32 x); };
//   DynRef<MyTable> r{&obj, &TABLE};   r.vtable->method(r.data, 7);
#pragma once

#include <new>
#include <type_traits>

#include "core/types.h"

namespace quon::core::dynamic {

// The first three slots of every table.
struct VTableHeader {
  void (*drop_in_place)(void* self);  // may be null for values with nothing to drop
  usize size;
  usize align;
};
static_assert(sizeof(VTableHeader) == 12);

// A borrowed dynamic reference. `Table` is a table struct beginning with `VTableHeader`.
template <class Table>
struct DynRef {
  void* data;
  const Table* vtable;

  const VTableHeader& header() const { return *reinterpret_cast<const VTableHeader*>(vtable); }
};
static_assert(sizeof(DynRef<VTableHeader>) == 8);
static_assert(::std::is_trivially_copyable_v<DynRef<VTableHeader>>);

template <class T>
constexpr VTableHeader header_of() {
  if constexpr (::std::is_trivially_destructible_v<T>) {
    return VTableHeader{nullptr, sizeof(T), alignof(T)};
  } else {
    return VTableHeader{[](void* p) { static_cast<T*>(p)->~T(); }, sizeof(T), alignof(T)};
  }
}

// Runs a dynamically typed value's destructor in place (no memory is released).
inline void drop_in_place(void* data, const VTableHeader* h) {
  if (h->drop_in_place != nullptr) h->drop_in_place(data);
}

// Table of a callable `R(Args...)`: the header, then `call` on the data pointer.
// The program's main (returns the exit code), panic hooks and thread closures use it.
template <class R, class... Args>
struct FnVTable {
  VTableHeader header;
  R (*call)(void* self, Args... args);
};
static_assert(sizeof(FnVTable<int>) == 16);

}  // namespace quon::core::dynamic

namespace quon {
using core::dynamic::DynRef;
using core::dynamic::FnVTable;
using core::dynamic::VTableHeader;
}  // namespace quon
