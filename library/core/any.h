// Type identity without RTTI, and the table of a dynamically typed value (`dyn Any`).
//
// A `TypeId` is a 128-bit digest of the type's name as the compiler spells it, computed
// at compile time, so equal types give equal ids in every translation unit and no static
// object is needed. Panic payloads are dynamically typed values: the panic runtime tells
// a static string slice and an owned `String` apart from everything else by their ids.
//
//   constexpr TypeId id = type_id_of<Str>();
//   AnyRef r = ...;  if (r.vtable->type_id(r.data) == type_id_of<Str>()) ...
#pragma once

#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::any {

struct TypeId {
  u64 lo;
  u64 hi;
  constexpr bool operator==(const TypeId&) const = default;
};
static_assert(sizeof(TypeId) == 16);

namespace detail {
constexpr TypeId digest(const char* s) {
  // Two independent 64-bit FNV-1a lanes over the same text.
  u64 a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (; *s; ++s) {
    a = (a ^ u8(*s)) * 0x100000001b3ull;
    b = (b ^ u8(*s)) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
  }
  return TypeId{a, b};
}
template <class T>
constexpr TypeId type_id_impl() {
  return digest(__PRETTY_FUNCTION__);
}
}  // namespace detail

template <class T>
constexpr TypeId type_id_of() {
  return detail::type_id_impl<T>();
}

// Table of `dyn Any`: the common header, then the type-identity query.
struct AnyVTable {
  dynamic::VTableHeader header;
  TypeId (*type_id)(const void* self);
};
static_assert(sizeof(AnyVTable) == 16);

using AnyRef = dynamic::DynRef<AnyVTable>;

// The table of `dyn Any` for a concrete T (destructor runs T's destructor in place).
template <class T>
inline constexpr AnyVTable any_vtable_of{
    dynamic::header_of<T>(),
    [](const void*) { return type_id_of<T>(); },
};

inline bool is(AnyRef r, TypeId id) { return r.vtable->type_id(r.data) == id; }

// Debug: "TypeId(" and the 128-bit id as 0x and 32 lower-case hexadecimal digits, ")".
QUON_EXPORT fmt::Result debug_type_id(const void* id /* TypeId* */, fmt::Formatter* f);

}  // namespace quon::core::any
