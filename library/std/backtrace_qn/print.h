// Backtrace lines: the frame printer that writes one symbol of one frame in the fixed line
// format, the file-name shortening both backtrace printers use, and symbol names shown
// demangled (or lossily, when the raw name is not text).
//
// A `BacktraceFmt` holds what stays the same for a whole backtrace: the formatter, the
// style and the current directory, and the number of the next frame. `frame()` gives a
// `BacktraceFrameFmt` for one frame; when that printer goes away, the frame number advances
// by one, whether it printed anything or not. Line format, Short style:
//    "   4: demo::inner\n             at ./demo.cpp:12:5\n"
// Full style puts the address (right-aligned in HEX_WIDTH columns) and " - " before the
// name, and 10 more spaces before "at". In Short style a frame whose IP is 0 prints nothing.
//
//   print::BacktraceFmt bt(f, print::PrintFmt::Short, cwd);
//   { auto frame = bt.frame();  frame.print_raw_with_column(ip, name, file, line, col); }
#pragma once

#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/backtrace/bytes_or_wide.h"
#include "std/path.h"

namespace quon::std::backtrace_qn::print {

enum class PrintFmt : u8 { Short = 0, Full = 1 };

// Columns of an address in Full style: "0x" and two digits per byte.
inline constexpr usize HEX_WIDTH = 2 + 2 * sizeof(void*);

class BacktraceFrameFmt;

class BacktraceFmt {
 public:
  BacktraceFmt(core::fmt::Formatter* f, PrintFmt style, Option<path::Path> cwd)
      : f_(f), style_(style), cwd_(cwd) {}

  [[nodiscard]] BacktraceFrameFmt frame();
  usize frame_index() const { return frame_index_; }
  PrintFmt style() const { return style_; }
  core::fmt::Formatter* formatter() const { return f_; }

 private:
  friend class BacktraceFrameFmt;
  core::fmt::Formatter* f_;
  PrintFmt style_;
  Option<path::Path> cwd_;
  usize frame_index_ = 0;
};

class BacktraceFrameFmt {
 public:
  BacktraceFrameFmt(const BacktraceFrameFmt&) = delete;
  BacktraceFrameFmt& operator=(const BacktraceFrameFmt&) = delete;
  ~BacktraceFrameFmt() { fmt_->frame_index_ += 1; }

  // One symbol of the frame: its header line and, when both file and line are known, its
  // "at" line. `name` is the raw (mangled) name.
  QUON_EXPORT core::fmt::Result print_raw_with_column(usize ip, Option<Slice<const u8>> name,
                                                      Option<backtrace::BytesOrWide> file,
                                                      Option<u32> line, Option<u32> column);

 private:
  friend class BacktraceFmt;
  explicit BacktraceFrameFmt(BacktraceFmt* fmt) : fmt_(fmt) {}
  BacktraceFmt* fmt_;
  usize symbol_index_ = 0;
};

inline BacktraceFrameFmt BacktraceFmt::frame() { return BacktraceFrameFmt{this}; }

// A file name as backtraces print it: a wide name is "<unknown>"; in Short style an
// absolute name under `cwd` whose remainder is text is "./" + the remainder; otherwise the
// path's (lossy) Display.
QUON_EXPORT core::fmt::Result output_filename(core::fmt::Formatter* f, backtrace::BytesOrWide file,
                                              PrintFmt style, Option<path::Path> cwd);

// A raw symbol name for reading: demangled, without the hash when `without_hash`; a name
// that is not text is written lossily (one U+FFFD per invalid sequence).
core::fmt::Result print_symbol_name(core::fmt::Formatter* f, Slice<const u8> name,
                                                bool without_hash);

}  // namespace quon::std::backtrace_qn::print
