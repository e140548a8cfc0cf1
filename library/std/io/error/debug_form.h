// The Debug form of an `io::Error`, inline, so that the OS layer can print the errors it
// builds where it panics with them (a failed clock read): it may include the error headers
// but not call up into `std::io::error::debug_error`, which is `write` below. The names and
// descriptions of the kinds are one table, read here and by the error's out-of-line
// printing.
//
//   io::Error e = io::Error::from_raw_os_error(22);
//   debug_form::write(e, f);    // Os { code: 22, kind: InvalidInput, message: "Invalid argument" }
//   debug_form::KIND_TEXTS[u8(ErrorKind::NotFound)].name;     // "NotFound"
#pragma once

#include "alloc/string.h"
#include "core/fmt/builders.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/str.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::io::error::debug_form {

struct KindText {
  Str name;         // Debug
  Str description;  // Display
};

// Indexed by the kind's value.
inline constexpr KindText KIND_TEXTS[ERROR_KIND_COUNT] = {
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

namespace detail {
inline core::fmt::Result debug_kind(const void* kind, core::fmt::Formatter* f) {
  return f->write_str(KIND_TEXTS[u8(*static_cast<const ErrorKind*>(kind))].name);
}
inline core::fmt::Result debug_object(const void* object, core::fmt::Formatter* f) {
  const ErrorRef& r = *static_cast<const ErrorRef*>(object);
  return r.vtable->debug(r.data, f);
}
}  // namespace detail

// `Os { code: 2, kind: NotFound, message: "..." }`, `Kind(NotFound)`,
// `Error { kind: .., message: ".." }`, `Custom { kind: .., error: <the object's Debug> }`.
inline core::fmt::Result write(const Error& err, core::fmt::Formatter* f) {
  using core::fmt::debug_ref;
  ErrorKind kind = err.kind_inline();
  core::fmt::DebugRef kind_ref = debug_ref<detail::debug_kind>(&kind);
  switch (err.tag()) {
    case Error::Tag::Os: {
      i32 code = *err.raw_os_error();
      alloc::string::String text = sys::pal::unix::os::error_string(code);
      Str message = text.as_str();
      return f->debug_struct_field3_finish("Os"_s, "code"_s,
                                           debug_ref<core::fmt::num::debug_i32>(&code), "kind"_s,
                                           kind_ref, "message"_s,
                                           debug_ref<core::fmt::debug_str>(&message));
    }
    case Error::Tag::Simple: return f->debug_tuple_field1_finish("Kind"_s, kind_ref);
    case Error::Tag::SimpleMessage: {
      Str message = err.simple_message()->message;
      return f->debug_struct_field2_finish("Error"_s, "kind"_s, kind_ref, "message"_s,
                                           debug_ref<core::fmt::debug_str>(&message));
    }
    case Error::Tag::Custom: {
      ErrorRef object = *err.get_ref();
      return f->debug_struct_field2_finish("Custom"_s, "kind"_s, kind_ref, "error"_s,
                                           debug_ref<detail::debug_object>(&object));
    }
  }
  return core::fmt::Result::Ok;
}

}  // namespace quon::std::io::error::debug_form
