#include "std/panicking/panic_handler.h"

#include "alloc/boxed.h"
#include "core/any.h"
#include "core/fmt/formatter.h"
#include "core/panic/panic_info.h"
#include "std/panicking.h"

namespace quon::std::panicking::panic_handler {

namespace {

using ::quon::alloc::boxed::AnyBox;
using ::quon::alloc::string::String;
using core::any::AnyRef;
using core::any::any_vtable_of;

// A new heap value handed over as its raw pair (the `take_box` side of the payload table).
template <class T>
AnyRef box_value(T&& value) {
  using V = ::std::remove_cvref_t<T>;
  // For an lvalue, T deduces to a reference, which V strips: boxing `text` copies it into a box
  // typed `Str`, not `Str&`.
  return AnyBox::make(::std::forward<T>(value), &any_vtable_of<V>).into_raw();
}

// StaticStrPayload

core::fmt::Result static_fmt(const void* self, core::fmt::Formatter* f) {
  return f->write_str(static_cast<const StaticStrPayload*>(self)->text);
}
AnyRef static_take_box(void* self) { return box_value(static_cast<StaticStrPayload*>(self)->text); }
AnyRef static_get(void* self) {
  return AnyRef{&static_cast<StaticStrPayload*>(self)->text, &any_vtable_of<Str>};
}
Str static_as_str(void* self) { return static_cast<StaticStrPayload*>(self)->text; }

// FormatStringPayload

String& fill(FormatStringPayload* p) {
  // Formats at most once: later calls return the stored string, so `format_get` followed by
  // `format_take_box` does the work a single time.
  if (p->string.is_none()) {
    String s;
    // Formatting into a string only fails when the allocator does, which aborts first.
    (void)core::fmt::write(s.as_write(), p->inner);
    p->string.emplace(::std::move(s));
  }
  return *p->string;
}

core::fmt::Result format_fmt(const void* self, core::fmt::Formatter* f) {
  auto* p = static_cast<const FormatStringPayload*>(self);
  if (p->string.is_some()) return f->write_str(p->string->as_str());
  return f->write_fmt(p->inner);
}
// Moving out leaves an empty string behind, which owns no buffer: the handler's frame
// never destroys the payload once it is raised. The text is first moved into this frame,
// so that it is freed here should boxing it fail and unwind.
AnyRef format_take_box(void* self) {
  String text = ::std::move(fill(static_cast<FormatStringPayload*>(self)));
  return box_value(::std::move(text));
}
AnyRef format_get(void* self) {
  return AnyRef{&fill(static_cast<FormatStringPayload*>(self)), &any_vtable_of<String>};
}
Str format_as_str(void*) { return Str{nullptr, 0}; }

// Holds the formatted payload without destroying it on the way out of the handler: once
// the unwinder has it, `take_box` has moved the text out and nothing is left to free. Only
// a hook that unwinds leaves it owning its text, and `run_hook` drops it then. With no
// destructor in the handler's frame, the unwinder passes it without stopping and without
// asking the personality routine.
union FormatSlot {
  explicit FormatSlot(const core::fmt::Arguments* message) : payload{message, None} {}
  FormatSlot(const FormatSlot&) = delete;
  FormatSlot& operator=(const FormatSlot&) = delete;
  ~FormatSlot() {}
  FormatStringPayload payload;
};

}  // namespace

void __quon_end_short_backtrace(const core::panic::PanicInfo* info) {
  const core::fmt::Arguments* message = info->message;
  Option<Str> literal = message->as_literal();
  if (literal.is_some()) {
    StaticStrPayload payload{*literal};
    core::panic::PanicPayload p{&payload, &STATIC_STR_PAYLOAD_VTABLE};
    run_hook(p, info->location, info->can_unwind, info->force_no_backtrace);
    quon_panic(p.data, p.vtable);
  }
  FormatSlot slot{message};
  core::panic::PanicPayload p{&slot.payload, &FORMAT_STRING_PAYLOAD_VTABLE};
  run_hook(p, info->location, info->can_unwind, info->force_no_backtrace,
           OnHookUnwind::DropPayload);
  quon_panic(p.data, p.vtable);
}

constinit const core::panic::PanicPayloadVTable STATIC_STR_PAYLOAD_VTABLE{
    core::dynamic::header_of<StaticStrPayload>(), static_fmt, static_take_box, static_get,
    static_as_str};

constinit const core::panic::PanicPayloadVTable FORMAT_STRING_PAYLOAD_VTABLE{
    core::dynamic::header_of<FormatStringPayload>(), format_fmt, format_take_box, format_get,
    format_as_str};

}  // namespace quon::std::panicking::panic_handler

// A jump, not a call: the handler's frame takes this one's place, so the unwinder walks one
// frame fewer on every panic. The handler has this function's signature, so its argument is
// where it expects it.
extern "C" [[gnu::naked]] void quon_begin_unwind(const quon::core::panic::PanicInfo*) {
  asm("jmp %P0" ::"X"(&quon::std::panicking::panic_handler::__quon_end_short_backtrace));
}
