// Host stand-in for core/dynamic.h (see ../README.md): dynamic references and callable tables.
#pragma once

#include "core/types.h"

namespace quon::core::dynamic {
struct VTableHeader {
  void (*drop_in_place)(void* self);
  usize size;
  usize align;
};
template <class Table>
struct DynRef {
  void* data;
  const Table* vtable;
};
template <class R, class... Args>
struct FnVTable {
  VTableHeader header;
  R (*call)(void* self, Args... args);
};
}  // namespace quon::core::dynamic

namespace quon {
using core::dynamic::DynRef;
using core::dynamic::FnVTable;
using core::dynamic::VTableHeader;
}  // namespace quon
