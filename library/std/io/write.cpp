#include "std/io/write.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::io::write {

// Stops an oversized count before default_write_all can use it as a slice start, as with n 9 for
// len 8.
void write_beyond_buffer(usize n, usize len) {
  core::fmt::format_args::Args<"a writer reported {} bytes written of {} given"> m{
      core::fmt::format_args::arg(&n, core::fmt::num::display_usize),
      core::fmt::format_args::arg(&len, core::fmt::num::display_usize)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

namespace {
// Where a formatter's error without an I/O error is reported: the I/O module's published
// place.
constexpr Location FORMATTER_ERROR_AT{Str::lit("library/std/src/io/mod"), 648, 17};
}  // namespace

void formatter_error_without_io_error() {
  core::panicking::panic(
      "a formatting trait implementation returned an error when the underlying stream did not"_s,
      &FORMATTER_ERROR_AT);
}

}  // namespace quon::std::io::write
