/*
 * Lets an already boxed panic value travel as a payload: reads borrow from `boxed`, while taking
 * it hands ownership to the caller.
 */
#include "std/panicking/resume_unwind.h"

#include "core/fmt/formatter.h"
#include "std/panicking.h"

namespace quon::std::panicking::resume_unwind {

namespace {

core::fmt::Result rewrap_fmt(const void* self, core::fmt::Formatter* f) {
  // The text is looked up from the boxed value itself, since `rewrap_as_str` gives none.
  return f->write_str(payload_as_str(static_cast<const RewrapBox*>(self)->boxed.get()));
}
core::any::AnyRef rewrap_take_box(void* self) {
  return static_cast<RewrapBox*>(self)->boxed.into_raw();
}
core::any::AnyRef rewrap_get(void* self) { return static_cast<RewrapBox*>(self)->boxed.get(); }
Str rewrap_as_str(void*) { return Str{nullptr, 0}; }

}  // namespace

constinit const core::panic::PanicPayloadVTable REWRAP_BOX_VTABLE{
    core::dynamic::header_of<RewrapBox>(), rewrap_fmt, rewrap_take_box, rewrap_get, rewrap_as_str};

}  // namespace quon::std::panicking::resume_unwind
