/*
 * Prints the current thread's stack while walking it, without collecting the frames first. `walk`
 * calls `on_frame` for each frame, which resolves it and has `on_symbol` decide, symbol by symbol,
 * whether to print, hide or count it; all of them share one `Walk`. Write errors travel back
 * through `Walk::failed`, because the symbol callback returns nothing, and `on_frame` turns that
 * flag into a stop.
 */
#include "std/backtrace_qn/print/display_backtrace.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/str.h"
#include "core/str/converts.h"
#include "std/backtrace_qn/symbolize.h"
#include "std/env.h"

namespace quon::std::backtrace_qn::print {

namespace {

using core::fmt::Formatter;
using core::fmt::Result;
using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

// Both markers are searched for inside the raw symbol name, so they match even when mangling
// surrounds them with other text.
constexpr Str END_MARKER = "__quon_end_short_backtrace"_s;
constexpr Str BEGIN_MARKER = "__quon_begin_short_backtrace"_s;

struct Walk {
  BacktraceFmt out;
  usize idx = 0;
  // Third in the aggregate initialiser of `display_backtrace`, so the field order matters. It
  // starts false in Short style, hiding everything until the end marker, and true in Full.
  bool print;
  usize omitted = 0;
  bool first_omit = true;
  bool failed = false;
  // Of the frame being visited.
  usize ip = 0;
  bool has_symbol = false;

  bool is_short() const { return out.style() == PrintFmt::Short; }
  // Failure is sticky: a later success does not clear it.
  void record(Result r) {
    if (r != Result::Ok) failed = true;
  }
};

[[gnu::cold]] Result print_omitted(Formatter* f, usize count) {
  Str plural = count == 1 ? ""_s : "s"_s;
  Args<"      [... omitted {} frame{} ...]\n"> line{arg(&count, core::fmt::num::display_usize),
                                                   arg(&plural, core::fmt::display_str)};
  return f->write_fmt(line.get());
}

void on_symbol(void* ctx, const symbolize::Symbol& symbol) {
  auto* w = static_cast<Walk*>(ctx);
  if (w->failed) return;
  // Set before the marker checks, so that a marker frame, which returns early, is not taken by
  // `on_frame` for one without symbols and printed as "<unknown>".
  w->has_symbol = true;
  Option<Slice<const u8>> name = symbol.name_bytes();
  if (w->is_short() && name.is_some()) {
    auto text = core::str::converts::from_utf8(*name);
    if (text.is_ok()) {
      if (core::str::contains(text.value(), END_MARKER)) {
        w->print = true;
        return;
      }
      if (w->print && core::str::contains(text.value(), BEGIN_MARKER)) {
        w->print = false;
        return;
      }
      // Only symbols with a readable name are counted, and the markers that switch printing are
      // not. For a, b, END, c, BEGIN, d, e, END, g the count is 2 before c, which prints no
      // omission line because it comes first, and 2 again before g, which does.
      if (!w->print) w->omitted += 1;
    }
  }
  if (!w->print) return;
  if (w->omitted > 0 && !w->first_omit) w->record(print_omitted(w->out.formatter(), w->omitted));
  w->first_omit = false;
  w->omitted = 0;
  if (w->failed) return;
  Option<backtrace::BytesOrWide> file = None;
  if (Option<Slice<const u8>> raw = symbol.filename_raw(); raw.is_some())
    file = backtrace::BytesOrWide::from_bytes(*raw);
  // Created only for symbols that are printed, so hidden ones leave no gaps in the numbering.
  auto frame = w->out.frame();
  w->record(frame.print_raw_with_column(w->ip, name, file, symbol.lineno(), symbol.colno()));
}

bool on_frame(void* ctx, const sys::backtrace::RawFrame& raw) {
  auto* w = static_cast<Walk*>(ctx);
  // Indexes 0 to 100 pass, which makes 101 frames; the next call stops the walk. Hidden frames
  // count towards this limit.
  if (w->is_short() && w->idx > MAX_NB_FRAMES) return false;
  w->ip = raw.ip;
  w->has_symbol = false;
  // A return address points after the call; one byte back lies inside it.
  usize at = raw.ip == 0 ? 0 : raw.ip - 1;
  symbolize::resolve(reinterpret_cast<void*>(at), on_symbol, w);
  if (!w->has_symbol && w->print && !w->failed) {
    auto frame = w->out.frame();
    w->record(frame.print_raw_with_column(raw.ip, None, None, None, None));
  }
  w->idx += 1;
  return !w->failed;
}

}  // namespace

Result display_backtrace(const void* d, Formatter* f) {
  const auto* bt = static_cast<const DisplayBacktrace*>(d);
  // Kept in a local for the whole walk, since `cwd` is taken from it. If the directory cannot be
  // read, file names are printed unshortened.
  auto dir = env::current_dir();
  Option<path::Path> cwd = None;
  if (dir.is_ok()) cwd = dir.value().as_path();
  if (f->write_str("stack backtrace:\n"_s) != Result::Ok) return Result::Err;
  Walk w{BacktraceFmt(f, bt->style, cwd), 0, bt->style == PrintFmt::Full};
  sys::backtrace::walk(on_frame, &w);
  if (w.failed) return Result::Err;
  if (w.is_short()) return f->write_str(SHORT_NOTE);
  return Result::Ok;
}

}  // namespace quon::std::backtrace_qn::print
