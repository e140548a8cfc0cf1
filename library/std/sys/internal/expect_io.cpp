/*
 * Raises the unwrap panic for an I/O error by passing it type-erased: its address travels beside a
 * vtable whose function casts the pointer back to `io::Error` and writes the Debug form.
 */
#include "std/sys/internal/expect_io.h"

#include "core/dynamic.h"
#include "core/fmt/formatter.h"
#include "core/result/unwrap_failed.h"
#include "std/io/error/debug_form.h"

namespace quon::std::sys::internal::expect_io {

namespace {

core::fmt::Result debug_io_error(const void* e, core::fmt::Formatter* f) {
  return ::quon::std::io::error::debug_form::write(*static_cast<const io::Error*>(e), f);
}
constexpr core::fmt::FmtVTable IO_ERROR_DEBUG{core::dynamic::header_of<io::Error>(),
                                              debug_io_error};

}  // namespace

void expect_failed(Str message, io::Error error, const Location* location) {
  // Borrows this frame's own parameter, which outlives the formatting.
  core::result::unwrap_failed(message, DynRef<core::fmt::FmtVTable>{&error, &IO_ERROR_DEBUG},
                              location);
}

}  // namespace quon::std::sys::internal::expect_io
