/*
 * Renders a format record by letting the formatting engine append to a local string through the
 * string's write table. An error result from the engine becomes a panic, so a partly written
 * string is never returned.
 */
#include "alloc/fmt/format.h"

#include "core/dynamic.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"
#include "core/result/unwrap_failed.h"

namespace quon::alloc::fmt::format {

namespace {

constexpr Str FORMAT_ERROR_TEXT =
    Str::lit("a formatting trait implementation returned an error when the underlying stream "
             "did not");

// Where the failure is reported: the formatting module of the alloc layer.
constexpr Location FORMAT_ERROR_LOCATION{Str::lit("library/alloc/src/fmt"), 650, 14};

// Pairs the error type's header with its Debug function, so `unwrap_failed` can print the error
// without knowing its type.
constinit const core::fmt::FmtVTable ERROR_DEBUG_VTABLE{
    core::dynamic::header_of<core::fmt::Error>(), &core::fmt::debug_error};

[[noreturn, gnu::cold, gnu::noinline]] void formatting_failed() {
  // A local is enough here: `unwrap_failed` does not return, so the reference to it stays valid
  // while the message is built.
  core::fmt::Error error;
  core::result::unwrap_failed(FORMAT_ERROR_TEXT,
                              DynRef<core::fmt::FmtVTable>{&error, &ERROR_DEBUG_VTABLE},
                              &FORMAT_ERROR_LOCATION);
}

}  // namespace

String format_inner(const core::fmt::Arguments* args) {
  String out = String::with_capacity(args->capacity_hint());
  if (core::fmt::write(&out, &string::STRING_WRITE_VTABLE, args) != core::fmt::Result::Ok) {
    formatting_failed();  // unwinding releases `out`
  }
  return out;
}

}  // namespace quon::alloc::fmt::format
