/*
 * Writes the text of single backtrace lines: a numbered header with the symbol name, then an
 * optional "at" line with the source position. `print_raw_with_column` drives the rest, taking the
 * style, directory and frame number from the shared `BacktraceFmt` and passing names through
 * `print_symbol_name` and files through `output_filename`. Each step stops at the first failed
 * write and returns the error, so a line may be left partly written.
 */
#include "std/backtrace_qn/print.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/fmt/pointer.h"
#include "core/str/converts.h"
#include "core/str/lossy.h"
#include "quonc_demangle/demangle.h"

namespace quon::std::backtrace_qn::print {

namespace {

using core::fmt::Formatter;
using core::fmt::Result;
using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

constexpr Str UNKNOWN = "<unknown>"_s;

// Only the first symbol of a frame carries the number and, in Full style, the address. Later ones
// get blanks of the same width so that names line up: 6 spaces for four digits and ": ", then 13
// more for the 10 address columns and " - ".
Result print_header(Formatter* f, PrintFmt style, usize index, usize symbol_index, usize ip) {
  if (symbol_index == 0) {
    Args<"{:4}: "> number{arg(&index, core::fmt::num::display_usize)};
    if (f->write_fmt(number.get()) != Result::Ok) return Result::Err;
    if (style == PrintFmt::Full) {
      const void* address = reinterpret_cast<const void*>(ip);
      Args<"{:>10} - "> at{arg(&address, core::fmt::pointer_ptr)};
      static_assert(HEX_WIDTH == 10, "the field width above is HEX_WIDTH");
      if (f->write_fmt(at.get()) != Result::Ok) return Result::Err;
    }
    return Result::Ok;
  }
  if (f->write_str("      "_s) != Result::Ok) return Result::Err;
  if (style == PrintFmt::Full) return f->write_str("             "_s);
  return Result::Ok;
}

[[gnu::cold]] Result print_lossy(Formatter* f, Slice<const u8> name) {
  core::str::lossy::Utf8Chunks chunks(name);
  while (Option<core::str::lossy::Utf8Chunk> c = chunks.next()) {
    if (f->write_str(c->valid) != Result::Ok) return Result::Err;
    // A chunk can end without invalid bytes, as the last one does in text that ends well, and then
    // no replacement character is due. The bytes "ab", 0xFF, "cd" come out as "ab", U+FFFD, "cd".
    if (!c->invalid.is_empty() && f->write_str("\xEF\xBF\xBD"_s) != Result::Ok) return Result::Err;
  }
  return Result::Ok;
}

}  // namespace

Result print_symbol_name(Formatter* f, Slice<const u8> name, bool without_hash) {
  auto text = core::str::converts::from_utf8(name);
  if (text.is_err()) return print_lossy(f, name);
  quonc_demangle::Demangle d = quonc_demangle::demangle(text.value());
  // The demangler's short form is its alternate Display; the caller's own options are
  // put back whatever it wrote.
  core::fmt::FormattingOptions saved = f->options;
  // The flag has to be cleared as well as set: a Full backtrace is itself requested through the
  // alternate flag on this formatter, and leaving it on would drop the hash from the full names.
  if (without_hash)
    f->options.flags |= core::fmt::flags::ALTERNATE;
  else
    f->options.flags &= ~core::fmt::flags::ALTERNATE;
  Result r = quonc_demangle::display_demangle(&d, f);
  f->options = saved;
  return r;
}

Result output_filename(Formatter* f, backtrace::BytesOrWide file, PrintFmt style, Option<path::Path> cwd) {
  if (file.kind == backtrace::BytesOrWide::Kind::Wide) return f->write_str(UNKNOWN);
  path::Path p = path::Path::from_bytes(file.bytes);
  // With the directory /work/app, the name /work/app/src/a.cpp becomes ./src/a.cpp. Relative
  // names, names outside the directory and remainders that are not valid UTF-8 fall through to the
  // full path below.
  if (style == PrintFmt::Short && p.is_absolute() && cwd.is_some()) {
    auto under = p.strip_prefix(*cwd);
    if (under.is_ok()) {
      auto rest = core::str::converts::from_utf8(under.value().as_bytes());
      if (rest.is_ok()) {
        if (f->write_str("./"_s) != Result::Ok) return Result::Err;
        return f->write_str(rest.value());
      }
    }
  }
  return path::display_path(&p, f);
}

Result BacktraceFrameFmt::print_raw_with_column(usize ip, Option<Slice<const u8>> name,
                                                Option<backtrace::BytesOrWide> file, Option<u32> line,
                                                Option<u32> column) {
  // Counted before the early return, so a skipped symbol still uses up its place in the frame.
  usize symbol_index = symbol_index_++;
  PrintFmt style = fmt_->style_;
  if (style == PrintFmt::Short && ip == 0) return Result::Ok;
  Formatter* f = fmt_->f_;
  if (print_header(f, style, fmt_->frame_index_, symbol_index, ip) != Result::Ok) return Result::Err;
  Result named = name.is_some() ? print_symbol_name(f, *name, style == PrintFmt::Short) : f->write_str(UNKNOWN);
  if (named != Result::Ok || f->write_str("\n"_s) != Result::Ok) return Result::Err;
  // The position needs both parts, so a file without a line, or a line without a file, ends after
  // the name and any column is ignored.
  if (file.is_none() || line.is_none()) return Result::Ok;
  if (style == PrintFmt::Full && f->write_str("          "_s) != Result::Ok) return Result::Err;
  if (f->write_str("             at "_s) != Result::Ok) return Result::Err;
  if (output_filename(f, *file, style, fmt_->cwd_) != Result::Ok) return Result::Err;
  // A named copy, since `arg` keeps to an address that must last through `write_fmt`.
  u32 l = *line;
  Args<":{}"> at_line{arg(&l, core::fmt::num::display_u32)};
  if (f->write_fmt(at_line.get()) != Result::Ok) return Result::Err;
  if (column.is_some()) {
    u32 c = *column;
    Args<":{}"> at_column{arg(&c, core::fmt::num::display_u32)};
    if (f->write_fmt(at_column.get()) != Result::Ok) return Result::Err;
  }
  return f->write_str("\n"_s);
}

}  // namespace quon::std::backtrace_qn::print
