#include "std/io/error.h"

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::io::error {

using core::fmt::Formatter;
using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

namespace {

struct KindText {
  Str name;
  Str description;
};

// Indexed by the kind's value.
constexpr KindText KIND_TEXTS[ERROR_KIND_COUNT] = {
    {"NotFound"_s, "entity not found"_s},
    {"PermissionDenied"_s, "permission denied"_s},
    {"ConnectionRefused"_s, "connection refused"_s},
    {"ConnectionReset"_s, "connection reset"_s},
    {"HostUnreachable"_s, "host unreachable"_s},
    {"NetworkUnreachable"_s, "network unreachable"_s},
    {"ConnectionAborted"_s, "connection aborted"_s},
    {"NotConnected"_s, "not connected"_s},
    {"AddrInUse"_s, "address in use"_s},
    {"AddrNotAvailable"_s, "address not available"_s},
    {"NetworkDown"_s, "network down"_s},
    {"BrokenPipe"_s, "broken pipe"_s},
    {"AlreadyExists"_s, "entity already exists"_s},
    {"WouldBlock"_s, "operation would block"_s},
    {"NotADirectory"_s, "not a directory"_s},
    {"IsADirectory"_s, "is a directory"_s},
    {"DirectoryNotEmpty"_s, "directory not empty"_s},
    {"ReadOnlyFilesystem"_s, "read-only filesystem or storage medium"_s},
    {"FilesystemLoop"_s, "filesystem loop or indirection limit (e.g. symlink loop)"_s},
    {"StaleNetworkFileHandle"_s, "stale network file handle"_s},
    {"InvalidInput"_s, "invalid input parameter"_s},
    {"InvalidData"_s, "invalid data"_s},
    {"TimedOut"_s, "timed out"_s},
    {"WriteZero"_s, "write zero"_s},
    {"StorageFull"_s, "no storage space"_s},
    {"NotSeekable"_s, "seek on unseekable file"_s},
    {"QuotaExceeded"_s, "quota exceeded"_s},
    {"FileTooLarge"_s, "file too large"_s},
    {"ResourceBusy"_s, "resource busy"_s},
    {"ExecutableFileBusy"_s, "executable file busy"_s},
    {"Deadlock"_s, "deadlock"_s},
    {"CrossesDevices"_s, "cross-device link or rename"_s},
    {"TooManyLinks"_s, "too many links"_s},
    {"InvalidFilename"_s, "invalid filename"_s},
    {"ArgumentListTooLong"_s, "argument list too long"_s},
    {"Interrupted"_s, "operation interrupted"_s},
    {"Unsupported"_s, "unsupported"_s},
    {"UnexpectedEof"_s, "unexpected end of file"_s},
    {"OutOfMemory"_s, "out of memory"_s},
    {"InProgress"_s, "in progress"_s},
    {"Other"_s, "other error"_s},
    {"Uncategorized"_s, "uncategorized error"_s},
};

core::fmt::Result display_string_error(const void* self, Formatter* f) {
  return alloc::string::display_string(&static_cast<const StringError*>(self)->text, f);
}

// Text as Debug shows it: quoted, escaped.
core::fmt::Result debug_quoted_str(const void* s, Formatter* f) { return core::fmt::debug_str(s, f); }
core::fmt::Result debug_string_error(const void* self, Formatter* f) {
  Str text = static_cast<const StringError*>(self)->text.as_str();
  return core::fmt::debug_str(&text, f);
}
core::fmt::Result debug_custom_object(const void* object, Formatter* f) {
  const ErrorRef& r = *static_cast<const ErrorRef*>(object);
  return r.vtable->debug(r.data, f);
}

template <class T, core::fmt::Result (*Fn)(const void*, Formatter*)>
core::fmt::DebugRef debug_ref(const T* v) {
  return core::fmt::DebugRef{const_cast<T*>(v), &core::panicking::debug_vtable_of<T, Fn>};
}
ErrorRef no_source(const void*) { return ErrorRef{nullptr, nullptr}; }

}  // namespace

const ErrorVTable STRING_ERROR_VTABLE{
    core::dynamic::header_of<StringError>(),
    &display_string_error,
    &debug_string_error,
    [](const void*) { return core::any::type_id_of<StringError>(); },
    &no_source,
};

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
  Custom* c = ::new (p) Custom{::std::move(error), kind};
  return Error(Tag::Custom, Payload{.custom = c});
}

Error Error::new_(ErrorKind kind, Str message) {
  return new_(kind, alloc::string::String::from(message));
}
Error Error::new_(ErrorKind kind, alloc::string::String message) {
  return _new(kind, ErrorBox::make(StringError{::std::move(message)}, &STRING_ERROR_VTABLE));
}

ErrorKind Error::kind() const {
  switch (tag_) {
    case Tag::Os: return sys::pal::unix::os::decode_error_kind(payload_.code);
    case Tag::Simple: return ErrorKind(payload_.kind);
    case Tag::SimpleMessage: return payload_.message->kind;
    case Tag::Custom: return payload_.custom->kind;
  }
  return ErrorKind::Uncategorized;
}

core::fmt::Result display_error(const void* e, Formatter* f) {
  const Error& err = *static_cast<const Error*>(e);
  switch (err.tag()) {
    case Error::Tag::Os: {
      i32 code = *err.raw_os_error();
      alloc::string::String text = sys::pal::unix::os::error_string(code);
      // Nested, so the caller's width and precision apply to neither part.
      Args<"{} (os error {})"> m{arg(&text, alloc::string::display_string),
                                 arg(&code, core::fmt::num::display_i32)};
      return f->write_fmt(m.get());
    }
    case Error::Tag::Simple: return f->write_str(error_kind_as_str(err.kind()));
    case Error::Tag::SimpleMessage: return f->pad(err.simple_message()->message);
    case Error::Tag::Custom: {
      ErrorRef obj = *err.get_ref();
      return obj.vtable->display(obj.data, f);
    }
  }
  return core::fmt::Result::Ok;
}

}  // namespace quon::std::io::error

namespace quon::std::io::error {

core::fmt::Result debug_error(const void* e, Formatter* f) {
  const Error& err = *static_cast<const Error*>(e);
  ErrorKind kind = err.kind();
  auto kind_ref = debug_ref<ErrorKind, debug_error_kind>(&kind);
  switch (err.tag()) {
    case Error::Tag::Os: {
      i32 code = *err.raw_os_error();
      alloc::string::String text = sys::pal::unix::os::error_string(code);
      Str message = text.as_str();
      return f->debug_struct_field3_finish("Os"_s, "code"_s, debug_ref<i32, core::fmt::num::debug_i32>(&code),
                                           "kind"_s, kind_ref, "message"_s,
                                           debug_ref<Str, debug_quoted_str>(&message));
    }
    case Error::Tag::Simple: return f->debug_tuple_field1_finish("Kind"_s, kind_ref);
    case Error::Tag::SimpleMessage: {
      Str message = err.simple_message()->message;
      return f->debug_struct_field2_finish("Error"_s, "kind"_s, kind_ref, "message"_s,
                                           debug_ref<Str, debug_quoted_str>(&message));
    }
    case Error::Tag::Custom: {
      ErrorRef object = *err.get_ref();
      return f->debug_struct_field2_finish("Custom"_s, "kind"_s, kind_ref, "error"_s,
                                           debug_ref<ErrorRef, debug_custom_object>(&object));
    }
  }
  return core::fmt::Result::Ok;
}

}  // namespace quon::std::io::error
