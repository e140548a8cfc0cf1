// The panic payload interface: what a panic carries from the point of failure to the hook
// and, boxed, through the unwinder to `catch_unwind`.
//
// A payload is a dynamic reference (data, table) whose table has, after the common header,
// in this order: Display `fmt`, `take_box` (give the value up as an owned heap-allocated
// `dyn Any`, for unwinding), `get` (borrow it as `dyn Any`, for the hook) and `as_str`
// (the message when it is a string slice; a `Str` with a null pointer means none).
// `take_box` hands over ownership across the table: it returns the raw two words of a new
// heap value, which the caller takes at once (`alloc::boxed::AnyBox::from_raw`; dropping
// that runs the destructor, then frees the storage with the size and alignment its table
// gives, no free for size 0). `get` only lends.
//
//   AnyBox b = AnyBox::from_raw(payload.vtable->take_box(payload.data));
//   Str s = payload.vtable->as_str(payload.data);  if (s.ptr) ...
#pragma once

#include "core/any.h"
#include "core/dynamic.h"
#include "core/fmt/formatter.h"
#include "core/str.h"

namespace quon::core::panic {

struct PanicPayloadVTable {
  VTableHeader header;
  fmt::Result (*fmt)(const void* self, fmt::Formatter* f);
  core::any::AnyRef (*take_box)(void* self);  // raw pair of an owned value
  core::any::AnyRef (*get)(void* self);
  Str (*as_str)(void* self);
};
static_assert(sizeof(PanicPayloadVTable) == 28);

using PanicPayload = DynRef<PanicPayloadVTable>;

}  // namespace quon::core::panic
