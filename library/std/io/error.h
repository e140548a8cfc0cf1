// `io::Error`: the one failure value of every operation that touches the operating
// system, and `io::Result<T>`, the value-or-error every such operation returns.
//
// An error is two words, a tag and a payload, in one of four variants:
//   Os            the errno value; kind and text are worked out only when asked for;
//   Simple        an `ErrorKind` alone;
//   SimpleMessage a pointer to a static, immutable `SimpleMessage` (text and kind), the
//                 fixed errors of error/const_error.h; never freed;
//   Custom        an owning pointer to a heap `Custom` (a kind and a type-erased error
//                 object), the only variant that allocates and the only one with anything
//                 to free.
// Errors are moved, never copied; a moved-from error is `Simple(Other)` and owns nothing.
// Creating an Os, Simple or SimpleMessage error never allocates. Compiled code receives
// errors and results by this layout (docs/ARCHITECTURE.md, "The I/O error and result").
//
// The OS layer builds errors too (`cvt`, the descriptor wrappers), so everything it uses
// here is inline and calls nothing above std::sys.
//
//   io::Result<usize> r = fd.read(buf);
//   if (r.is_err() && r.err().is_interrupted()) retry();
//   return Err(io::Error::from(io::ErrorKind::NotFound));
#pragma once

#include "core/fmt/traits.h"
#include <cstddef>
#include <type_traits>
#include <utility>

#include "alloc/alloc.h"
#include "alloc/boxed.h"
#include "alloc/string.h"
#include "core/any.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/str.h"
#include "core/types.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::io::error {

// One byte; the value is the number below. `Uncategorized` is every errno value the
// classification does not name.
enum class ErrorKind : u8 {
  NotFound = 0,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  Other,
  Uncategorized,
};
static_assert(sizeof(ErrorKind) == 1 && u8(ErrorKind::Uncategorized) == 41);
inline constexpr usize ERROR_KIND_COUNT = 42;

// The description Display prints ("entity not found") and the name Debug prints
// ("NotFound").
QUON_EXPORT Str error_kind_as_str(ErrorKind kind);
QUON_EXPORT Str error_kind_name(ErrorKind kind);
QUON_EXPORT core::fmt::Result display_error_kind(const void* kind /* ErrorKind* */,
                                                 core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_error_kind(const void* kind /* ErrorKind* */,
                                               core::fmt::Formatter* f);

// A fixed error: static text and its kind, alive for the whole process.
struct SimpleMessage {
  Str message;
  ErrorKind kind;
};
static_assert(sizeof(SimpleMessage) == 12);
static_assert(offsetof(SimpleMessage, message) == 0 && offsetof(SimpleMessage, kind) == 8);

// The table of a type-erased error object (the payload of `Custom`): the common header,
// then Display, Debug, the type-identity query (for `downcast`) and `source` (a borrowed
// error object, or a null data pointer for none).
struct ErrorVTable;
using ErrorRef = DynRef<ErrorVTable>;
struct ErrorVTable {
  VTableHeader header;
  core::fmt::Result (*display)(const void* self, core::fmt::Formatter* f);
  core::fmt::Result (*debug)(const void* self, core::fmt::Formatter* f);
  core::any::TypeId (*type_id)(const void* self);
  ErrorRef (*source)(const void* self);
};
static_assert(sizeof(ErrorVTable) == 28);
using ErrorBox = DynBox<ErrorVTable>;

// The heap record of the Custom variant.
struct Custom {
  ErrorBox error;
  ErrorKind kind;
};
static_assert(sizeof(Custom) == 12);

class Error {
 public:
  enum class Tag : u32 { Os = 0, Simple = 1, SimpleMessage = 2, Custom = 3 };

  static Error from_raw_os_error(i32 code) { return Error(Tag::Os, Payload{.code = code}); }
  // The calling thread's errno: read it directly after the failing call.
  static Error last_os_error() { return from_raw_os_error(*sys::pal::unix::os::errno_location()); }
  static Error from(ErrorKind kind) { return Error(Tag::Simple, Payload{.kind = u32(kind)}); }
  // A fixed error; allocates nothing.
  static Error from_static(const SimpleMessage* m) {
    return Error(Tag::SimpleMessage, Payload{.message = m});
  }
  // A Custom error around an owned error object (one allocation for the record).
  QUON_EXPORT static Error _new(ErrorKind kind, ErrorBox error);
  // A Custom error whose object is a copy of `message` (Display writes it).
  QUON_EXPORT static Error new_(ErrorKind kind, Str message);
  QUON_EXPORT static Error new_(ErrorKind kind, ::quon::alloc::string::String message);
  static Error other(Str message) { return new_(ErrorKind::Other, message); }

  Error(Error&& o) noexcept : tag_(o.tag_), payload_(o.payload_) { o.forget(); }
  Error& operator=(Error&& o) noexcept(false) {
    if (this != &o) {
      drop();
      tag_ = o.tag_;
      payload_ = o.payload_;
      o.forget();
    }
    return *this;
  }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  // Frees the Custom record and its object (whose destructor may panic).
  ~Error() noexcept(false) { drop(); }

  Tag tag() const { return tag_; }
  QUON_EXPORT ErrorKind kind() const;
  // The same, inline, for the OS layer, which may not call up into `kind`.
  ErrorKind kind_inline() const {
    switch (tag_) {
      case Tag::Os: return sys::pal::unix::os::decode_error_kind(payload_.code);
      case Tag::Simple: return ErrorKind(payload_.kind);
      case Tag::SimpleMessage: return payload_.message->kind;
      case Tag::Custom: return payload_.custom->kind;
    }
    return ErrorKind::Uncategorized;
  }
  Option<i32> raw_os_error() const {
    if (tag_ == Tag::Os) return payload_.code;
    return None;
  }
  bool is_interrupted() const {
    switch (tag_) {
      case Tag::Os: return sys::pal::unix::os::is_interrupted(payload_.code);
      case Tag::Simple: return ErrorKind(payload_.kind) == ErrorKind::Interrupted;
      case Tag::SimpleMessage: return payload_.message->kind == ErrorKind::Interrupted;
      case Tag::Custom: return payload_.custom->kind == ErrorKind::Interrupted;
    }
    return false;
  }
  // The static record of a SimpleMessage error; null for the other variants.
  const SimpleMessage* simple_message() const {
    return tag_ == Tag::SimpleMessage ? payload_.message : nullptr;
  }
  // The Custom object, borrowed; none for the other variants.
  Option<ErrorRef> get_ref() const {
    if (tag_ != Tag::Custom) return None;
    return payload_.custom->error.get();
  }
  // The Custom object's own source; none otherwise.
  Option<ErrorRef> source() const {
    if (tag_ != Tag::Custom) return None;
    ErrorRef inner = payload_.custom->error.get();
    ErrorRef s = inner.vtable->source(inner.data);
    if (s.data == nullptr) return None;
    return s;
  }
  // Takes the Custom object out (the record is freed); none for the other variants.
  Option<ErrorBox> into_inner() && {
    if (tag_ != Tag::Custom) return None;
    Custom* c = payload_.custom;
    forget();
    ErrorBox out = ::std::move(c->error);
    free_record(c);
    return Option<ErrorBox>(::std::move(out));
  }
  // The Custom object moved out as a T when it is one; otherwise the error unchanged.
  template <class T>
  core::result::Result<T, Error> downcast() && {
    if (tag_ == Tag::Custom) {
      ErrorRef inner = payload_.custom->error.get();
      if (inner.vtable->type_id(inner.data) == core::any::type_id_of<T>()) {
        Custom* c = payload_.custom;
        forget();
        ErrorRef raw = c->error.into_raw();
        free_record(c);
        T* obj = static_cast<T*>(raw.data);
        T value(::std::move(*obj));
        obj->~T();
        if (sizeof(T) != 0) __quon_dealloc(obj, sizeof(T), alignof(T));
        return Ok(::std::move(value));
      }
    }
    return Err(::std::move(*this));
  }

 private:
  union Payload {
    i32 code;
    u32 kind;
    const SimpleMessage* message;
    Custom* custom;
  };
  Error(Tag t, Payload p) : tag_(t), payload_(p) {}
  void forget() {
    tag_ = Tag::Simple;
    payload_ = Payload{.kind = u32(ErrorKind::Other)};
  }
  static void free_record(Custom* c) {
    c->~Custom();
    __quon_dealloc(c, sizeof(Custom), alignof(Custom));
  }
  void drop() {
    if (tag_ == Tag::Custom) {
      Custom* c = payload_.custom;
      forget();
      // The record goes first, so a panicking object destructor leaks nothing.
      ErrorRef object = c->error.into_raw();
      free_record(c);
      ::quon::alloc::boxed::drop_dyn_box(object.data, &object.header());
    }
  }

  Tag tag_;
  Payload payload_;

  friend struct ErrorLayoutCheck;
};

struct ErrorLayoutCheck {
  static_assert(sizeof(Error) == 8 && alignof(Error) == 4);
  static_assert(offsetof(Error, tag_) == 0 && offsetof(Error, payload_) == 4);
  static_assert(sizeof(Error::Tag) == 4);
};

// Display of an Error (`Os`: "{text} (os error {n})", and `Simple`: the kind's
// description, both without the caller's options; `SimpleMessage`: the message padded as
// any string; `Custom`: the object's own Display).
QUON_EXPORT core::fmt::Result display_error(const void* e /* Error* */, core::fmt::Formatter* f);
// Debug of an Error: `Os { code: 2, kind: NotFound, message: "..." }`, `Kind(NotFound)`,
// `Error { kind: .., message: ".." }`, `Custom { kind: .., error: <the object's Debug> }`.
QUON_EXPORT core::fmt::Result debug_error(const void* e /* Error* */, core::fmt::Formatter* f);

// The object of a Custom error made from text: Display writes the text, Debug writes it
// quoted and escaped.
struct StringError {
  ::quon::alloc::string::String text;
};
QUON_EXPORT extern const ErrorVTable STRING_ERROR_VTABLE;

}  // namespace quon::std::io::error

namespace quon::std::io {
using error::Error;
using error::ErrorKind;
using error::SimpleMessage;
template <class T>
using Result = core::result::Result<T, Error>;
}  // namespace quon::std::io

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::std::io::error::Error, &quon::std::io::error::display_error)
QUON_FORMAT_TRAIT(Debug, quon::std::io::error::Error, &quon::std::io::error::debug_error)
QUON_FORMAT_TRAIT(Display, quon::std::io::error::ErrorKind, &quon::std::io::error::display_error_kind)
QUON_FORMAT_TRAIT(Debug, quon::std::io::error::ErrorKind, &quon::std::io::error::debug_error_kind)
