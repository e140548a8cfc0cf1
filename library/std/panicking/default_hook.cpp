#include <atomic>

#include "core/fmt/arguments.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "std/backtrace_qn/print/display_backtrace.h"
#include "std/io/stdio.h"
#include "std/io/write.h"
#include "std/panic.h"
#include "std/panicking.h"
#include "std/panicking/panic_count.h"
#include "std/sys/backtrace.h"
#include "std/sys/stdio/unix.h"
#include "std/sys/thread/unix.h"
#include "std/thread/current.h"
#include "std/thread/current/id.h"
#include "std/thread/main_thread.h"

namespace quon::std::panicking {

namespace {

using core::fmt::format_args::arg;
using core::fmt::format_args::Args;
using panic::BacktraceStyle;

constinit ::std::atomic<bool> FIRST_PANIC{true};

constexpr Str BACKTRACE_NOTE =
    "note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace\n"_s;
constexpr Str MAIN = "main"_s;
constexpr Str UNNAMED = "<unnamed>"_s;

// Most reports fit, and one write keeps them whole even against writers that do not take
// the backtrace lock.
constexpr usize REPORT_BUFFER_SIZE = 512;

// The report's stack buffer, a sink that refuses text once full.
struct FixedBuffer {
  char bytes[REPORT_BUFFER_SIZE];
  usize len = 0;

  core::fmt::Result write_str(Str s) {
    if (s.len > REPORT_BUFFER_SIZE - len) return core::fmt::Result::Err;
    __builtin_memcpy(bytes + len, s.ptr, s.len);
    len += s.len;
    return core::fmt::Result::Ok;
  }
};

// The thread's name for the report: its handle's name when it has a handle, else "main"
// for the main thread. No handle is created here: the report must not allocate for it, and
// a panic may come from inside handle creation itself.
Str thread_name() {
  usize slot = thread::current::CURRENT;
  if (slot > thread::current::DESTROYED) {
    thread::Thread handle = thread::Thread::from_raw(reinterpret_cast<const thread::thread::Inner*>(slot));
    Option<Str> name = handle.name();
    (void)handle.into_raw();  // the slot keeps its reference
    if (name.is_some()) return *name;
    return UNNAMED;
  }
  Option<thread::ThreadId> main = thread::main_thread_id();
  Option<thread::ThreadId> me = thread::current::id::get();
  if (main.is_some() && me.is_some() && *main == *me) return MAIN;
  return UNNAMED;
}

// Where the report goes: this thread's output capture when one is installed (taken out of
// its slot while written, so a panic while writing reaches standard error instead of
// recursing, and put back by `finish`), else the raw standard-error writer. Errors are
// ignored either way.
struct Destination {
  Option<io::stdio::LocalStream> capture = io::stdio::take_output_capture();
  sys::stdio::unix::Stderr err;

  void finish() {
    if (capture.is_some()) (void)io::stdio::set_output_capture(static_cast<Option<io::stdio::LocalStream>&&>(capture));
  }

  void write_all(const char* data, usize len) {
    if (capture.is_none()) {
      (void)err.write_all(data, len);
      return;
    }
    sync::MutexGuard<Vec<u8>> buf = (*capture)->lock();
    buf->extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(data), len});
  }
  void write_fmt(const core::fmt::Arguments* args) {
    if (capture.is_none()) {
      (void)err.write_fmt(args);
      return;
    }
    sync::MutexGuard<Vec<u8>> buf = (*capture)->lock();
    (void)io::write::write_fmt(*buf, args);
  }
};

Option<BacktraceStyle> style_for(const PanicHookInfo* info) {
  if (info->force_no_backtrace) return None;
  if (panic_count::get_count() >= 2) return BacktraceStyle::Full;
  return panic::get_backtrace_style();
}

}  // namespace

void default_hook(const PanicHookInfo* info) {
  Option<BacktraceStyle> style = style_for(info);
  Str message = payload_as_str(info->payload);
  Destination err;

  auto guard = sys::backtrace::lock();
  Str name = thread_name();
  u64 tid = sys::thread::unix::current_os_id();
  Args<"\nthread '{}' ({}) panicked at {}:\n{}\n"> report{
      arg(&name, core::fmt::display_str), arg(&tid, core::fmt::num::display_u64),
      arg(info->location, core::panic::location::display_location),
      arg(&message, core::fmt::display_str)};

  FixedBuffer buffer;
  if (core::fmt::write(core::fmt::as_write(buffer), report.get()) == core::fmt::Result::Ok)
    (void)err.write_all(buffer.bytes, buffer.len);
  else
    (void)err.write_fmt(report.get());

  if (style.is_some()) {
    switch (*style) {
      case BacktraceStyle::Short:
      case BacktraceStyle::Full: {
        // Walked and printed under the lock already held, in one formatted write.
        backtrace_qn::print::DisplayBacktrace bt{
            &guard, *style == BacktraceStyle::Full ? backtrace_qn::print::PrintFmt::Full
                                                   : backtrace_qn::print::PrintFmt::Short};
        Args<"{}"> text{arg(&bt, backtrace_qn::print::display_backtrace)};
        err.write_fmt(text.get());
        break;
      }
      case BacktraceStyle::Off:
        if (FIRST_PANIC.exchange(false, ::std::memory_order_relaxed))
          (void)err.write_all(BACKTRACE_NOTE.ptr, BACKTRACE_NOTE.len);
        break;
    }
  }
  err.finish();
}

}  // namespace quon::std::panicking
