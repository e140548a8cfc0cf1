/*
 * Builds the heap-backed Custom errors and prints errors and their kinds. Text given to `new_` is
 * wrapped in a `StringError`, paired with its vtable and handed to `_new`, which places the record
 * that `Error` later frees. Displaying a Custom error goes back through that vtable, while kind
 * names and descriptions come from the table shared with debug_form.h.
 */
#include "std/io/error.h"

#include "std/io/error/debug_form.h"
#include "std/sys/internal/os_error.h"

namespace quon::std::io::error {

using core::fmt::Formatter;

namespace {

core::fmt::Result display_string_error(const void* self, Formatter* f) {
  return alloc::string::display_string(&static_cast<const StringError*>(self)->text, f);
}

core::fmt::Result debug_string_error(const void* self, Formatter* f) {
  // `debug_str` takes a pointer to a `Str`, so the borrowed view needs a local that outlives the
  // call.
  Str text = static_cast<const StringError*>(self)->text.as_str();
  return core::fmt::debug_str(&text, f);
}
// The null data pointer is what `Error::source` tests to report none, so the null vtable beside it
// is not followed.
ErrorRef no_source(const void*) { return ErrorRef{nullptr, nullptr}; }

}  // namespace

// Entries are positional and must follow `ErrorVTable`'s field order; display and debug share a
// signature, so swapping them would still compile.
const ErrorVTable STRING_ERROR_VTABLE{
    core::dynamic::header_of<StringError>(),
    &display_string_error,
    &debug_string_error,
    [](const void*) { return core::any::type_id_of<StringError>(); },
    &no_source,
};

using debug_form::KIND_TEXTS;

// The index is unchecked: the kind must be below ERROR_KIND_COUNT. NotFound, value 0, gives
// "entity not found".
Str error_kind_as_str(ErrorKind kind) { return KIND_TEXTS[u8(kind)].description; }
Str error_kind_name(ErrorKind kind) { return KIND_TEXTS[u8(kind)].name; }

core::fmt::Result display_error_kind(const void* kind, Formatter* f) {
  return f->write_str(error_kind_as_str(*static_cast<const ErrorKind*>(kind)));
}
core::fmt::Result debug_error_kind(const void* kind, Formatter* f) {
  return f->write_str(error_kind_name(*static_cast<const ErrorKind*>(kind)));
}

Error Error::_new(ErrorKind kind, ErrorBox error) {
  void* p = alloc::alloc::exchange_malloc(sizeof(Custom), alignof(Custom));
  // The record takes over the object. `free_record` releases it with this same size and alignment,
  // so the two must change together.
  Custom* c = ::new (p) Custom{::std::move(error), kind};
  return Error(Tag::Custom, Payload{.custom = c});
}

Error Error::new_(ErrorKind kind, Str message) {
  return new_(kind, alloc::string::String::from(message));
}
Error Error::new_(ErrorKind kind, alloc::string::String message) {
  return _new(kind, ErrorBox::make(StringError{::std::move(message)}, &STRING_ERROR_VTABLE));
}

ErrorKind Error::kind() const { return kind_inline(); }

core::fmt::Result display_error(const void* e, Formatter* f) {
  const Error& err = *static_cast<const Error*>(e);
  switch (err.tag()) {
    case Error::Tag::Os: {
      // The OS layer's own panics print the same form, so the words live there.
      sys::internal::os_error::OsError os{*err.raw_os_error()};
      return sys::internal::os_error::display_os_error(&os, f);
    }
    case Error::Tag::Simple: return f->write_str(error_kind_as_str(err.kind()));
    case Error::Tag::SimpleMessage: return f->pad(err.simple_message()->message);
    case Error::Tag::Custom: {
      ErrorRef obj = *err.get_ref();
      return obj.vtable->display(obj.data, f);
    }
  }
  // Reached only if the tag is none of the four variants; nothing is written and success is
  // reported.
  return core::fmt::Result::Ok;
}

}  // namespace quon::std::io::error

namespace quon::std::io::error {

core::fmt::Result debug_error(const void* e, Formatter* f) {
  return debug_form::write(*static_cast<const Error*>(e), f);
}

}  // namespace quon::std::io::error
