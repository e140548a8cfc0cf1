/*
 * Builds a backtrace in two stages: a walk that stores raw frames, and a symbol lookup put off
 * until a reader needs names. `create` walks the stack into a `Collect` and moves the frames into
 * a heap-held `Lazy`; `resolved` then fills in their symbols once, and the display and debug
 * printers both read through it. The walk and the lookup each take the backtrace lock for
 * themselves. `capture` first asks the policy cached in `ENABLED`, which `force_capture` bypasses.
 */
#include "std/backtrace.h"

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/str.h"
#include "std/backtrace_qn/print.h"
#include "std/backtrace_qn/symbolize.h"
#include "std/env.h"

namespace quon::std::backtrace {

// Relaxed order is enough for every access, because no other data is published through this byte.
constinit ::std::atomic<u8> ENABLED{0};

namespace {

using backtrace_qn::print::BacktraceFmt;
using backtrace_qn::print::PrintFmt;
using core::fmt::Formatter;
using core::fmt::Result;

// Set and valid text: whether it is anything but "0"; otherwise none.
Option<bool> policy_of(Str key) {
  auto value = env::_var(Slice<const u8>{key.bytes(), key.len});
  if (value.is_err()) return None;
  return value.value().as_str() != "0"_s;
}

// The first variable that is set wins, even when it says no: with QUON_LIB_BACKTRACE=0 and
// QUON_BACKTRACE=1 the result is disabled and the second is not read. With neither set the result
// is disabled too. Once the answer is stored, later changes to the environment have no effect on
// `enabled`.
[[gnu::cold, gnu::noinline]] bool decide() {
  Option<bool> on = policy_of("QUON_LIB_BACKTRACE"_s);
  if (on.is_none()) on = policy_of("QUON_BACKTRACE"_s);
  bool enabled = on.is_some() && *on;
  // Threads that race here store the same answer.
  ENABLED.store(enabled ? 2 : 1, ::std::memory_order_relaxed);
  return enabled;
}

struct Collect {
  usize capture_fn;
  Option<usize> actual_start = None;
  Vec<BacktraceFrame> frames;
};

bool collect(void* ctx, const sys::backtrace::RawFrame& raw) {
  auto* c = static_cast<Collect*>(ctx);
  c->frames.push(BacktraceFrame{raw, Vec<BacktraceSymbol>()});
  // The length is taken after the push, so it is the index of the frame that follows the capture
  // function: a match at index 1 gives 2. Only the first match counts; the same function further
  // out on the stack does not move the start.
  if (c->actual_start.is_none() && raw.symbol_address == c->capture_fn) c->actual_start = c->frames.len();
  return true;
}

Option<Vec<u8>> copy_of(Option<Slice<const u8>> bytes) {
  if (bytes.is_none()) return None;
  Vec<u8> v;
  v.extend_from_slice(*bytes);
  return Option<Vec<u8>>(static_cast<Vec<u8>&&>(v));
}

// Copies the name and file because the symboliser's slices can point into a mapped object, which
// its cache may drop when a later frame needs another library.
void add_symbol(void* ctx, const backtrace_qn::symbolize::Symbol& s) {
  static_cast<Vec<BacktraceSymbol>*>(ctx)->push(
      BacktraceSymbol{copy_of(s.name_bytes()), copy_of(s.filename_raw()), s.lineno(), s.colno()});
}

// Must run once per capture, since `add_symbol` appends and a second pass would double the
// symbols. The lock is held for the whole loop because the symboliser's process-wide cache has no
// locking of its own.
void resolve_all(Capture& capture) {
  auto held = sys::backtrace::lock();
  for (BacktraceFrame& f : capture.frames) {
    // A return address points after the call; one byte back lies inside it.
    usize at = f.frame.ip == 0 ? 0 : f.frame.ip - 1;
    backtrace_qn::symbolize::resolve(reinterpret_cast<void*>(at), add_symbol, &f.symbols);
  }
}

Option<path::PathBuf> cwd_now() {
  auto dir = env::current_dir();
  if (dir.is_err()) return None;
  return Option<path::PathBuf>(static_cast<path::PathBuf&&>(dir.value()));
}

Option<path::Path> as_path(const Option<path::PathBuf>& dir) {
  if (dir.is_none()) return None;
  return (*dir).as_path();
}

Option<Slice<const u8>> bytes_of(const Option<Vec<u8>>& v) {
  if (v.is_none()) return None;
  return (*v).as_slice();
}

}  // namespace

bool enabled() {
  u8 state = ENABLED.load(::std::memory_order_relaxed);
  if (state != 0) return state == 2;
  return decide();
}

Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  // `collect` compares this address with each frame's `symbol_address`, so every capture function
  // has to pass its own address and stay out of line; otherwise no frame matches and the start
  // falls back to 0.
  Backtrace bt = create(reinterpret_cast<usize>(&Backtrace::capture));
  asm volatile("" ::: "memory");  // keeps this frame on the stack for `create` to find
  return bt;
}

Backtrace Backtrace::force_capture() {
  Backtrace bt = create(reinterpret_cast<usize>(&Backtrace::force_capture));
  asm volatile("" ::: "memory");
  return bt;
}

Backtrace Backtrace::create(usize capture_fn) {
  Collect c{capture_fn};
  {
    auto held = sys::backtrace::lock();
    sys::backtrace::walk(collect, &c);
  }
  // This value has no `lazy_`, so its status must be checked before `resolved` is called.
  if (c.frames.len() == 0) return Backtrace(BacktraceStatus::Unsupported);
  Backtrace bt(BacktraceStatus::Captured);
  // When the capture function was not found among the frames, a start of 0 hides nothing.
  bt.lazy_ = Box<Lazy>::make();
  (*bt.lazy_)->capture.actual_start = c.actual_start.is_some() ? *c.actual_start : 0;
  (*bt.lazy_)->capture.frames = static_cast<Vec<BacktraceFrame>&&>(c.frames);
  return bt;
}

// Requires status Captured, as `lazy_` is dereferenced unchecked. The `Once` lets concurrent
// readers share one lookup, and the data it guards is not changed again here, so the returned
// reference can be read without the lock.
const Capture& Backtrace::resolved() const {
  Lazy* lazy = (*lazy_).get();
  lazy->once.call_once([lazy] { resolve_all(lazy->capture); });
  return lazy->capture;
}

Slice<const BacktraceFrame> Backtrace::frames() const {
  if (status_ != BacktraceStatus::Captured) return Slice<const BacktraceFrame>{nullptr, 0};
  const Capture& c = resolved();
  Slice<const BacktraceFrame> all = c.frames.as_slice();
  // The start came from the vector's own length during the walk, so it cannot exceed the final
  // length: 10 frames with start 2 leave 8, and a match on the last frame leaves an empty slice.
  return Slice<const BacktraceFrame>{all.ptr + c.actual_start, all.len - c.actual_start};
}

Result display_backtrace(const void* b, Formatter* f) {
  const auto* bt = static_cast<const Backtrace*>(b);
  switch (bt->status()) {
    case BacktraceStatus::Unsupported: return f->write_str("unsupported backtrace"_s);
    case BacktraceStatus::Disabled: return f->write_str("disabled backtrace"_s);
    case BacktraceStatus::Captured: break;
  }
  const Capture& c = bt->resolved();
  // The alternate flag selects both the Full line style and the untrimmed frame list, so the
  // frames of the capture itself show up too.
  bool full = f->alternate();
  Slice<const BacktraceFrame> frames = c.frames.as_slice();
  if (!full) frames = Slice<const BacktraceFrame>{frames.ptr + c.actual_start, frames.len - c.actual_start};
  // Read once for the whole backtrace and kept in a local that outlives `out`, which holds the
  // path taken from it.
  Option<path::PathBuf> dir = cwd_now();
  BacktraceFmt out(f, full ? PrintFmt::Full : PrintFmt::Short, as_path(dir));
  for (const BacktraceFrame& frame : frames) {
    if (frame.symbols.len() == 0) {
      // No symbol was found, so the line shows "<unknown>" for the name; in Short style an IP of 0
      // prints nothing but still uses up a frame number.
      auto p = out.frame();
      if (p.print_raw_with_column(frame.frame.ip, None, None, None, None) != Result::Ok) return Result::Err;
      continue;
    }
    for (const BacktraceSymbol& s : frame.symbols.as_slice()) {
      // A new printer for each symbol gives inlined functions their own frame numbers, instead of
      // unnumbered continuation lines under one number.
      auto p = out.frame();
      if (p.print_raw_with_column(frame.frame.ip, bytes_of(s.name), s.file(), s.lineno, s.colno) != Result::Ok)
        return Result::Err;
    }
  }
  return Result::Ok;
}

Result debug_backtrace(const void* b, Formatter* f) {
  const auto* bt = static_cast<const Backtrace*>(b);
  switch (bt->status()) {
    case BacktraceStatus::Unsupported: return f->write_str("<unsupported>"_s);
    case BacktraceStatus::Disabled: return f->write_str("<disabled>"_s);
    case BacktraceStatus::Captured: break;
  }
  if (f->write_str("Backtrace "_s) != Result::Ok) return Result::Err;
  core::fmt::DebugList list = f->debug_list();
  // `frames()` does the lookup and the trimming, so the alternate flag does not bring back the
  // leading frames here as it does in `display_backtrace`.
  for (const BacktraceFrame& frame : bt->frames()) {
    if (frame.frame.ip == 0) continue;
    for (const BacktraceSymbol& s : frame.symbols.as_slice())
      list.entry(core::fmt::debug_ref<debug_backtrace_symbol>(&s));
  }
  return list.finish();
}

Result debug_backtrace_frame(const void* b, Formatter* f) {
  const auto* frame = static_cast<const BacktraceFrame*>(b);
  core::fmt::DebugList list = f->debug_list();
  for (const BacktraceSymbol& s : frame->symbols.as_slice())
    list.entry(core::fmt::debug_ref<debug_backtrace_symbol>(&s));
  return list.finish();
}

// Writes, for example, { fn: "demo::inner", file: "./demo.cpp", line: 12 }. File and line are each
// left out when unknown, and the column is not shown at all.
Result debug_backtrace_symbol(const void* v, Formatter* f) {
  const auto* s = static_cast<const BacktraceSymbol*>(v);
  if (f->write_str("{ "_s) != Result::Ok) return Result::Err;
  if (s->name.is_some()) {
    if (f->write_str("fn: \""_s) != Result::Ok ||
        backtrace_qn::print::print_symbol_name(f, (*s->name).as_slice(), true) != Result::Ok ||
        f->write_str("\""_s) != Result::Ok)
      return Result::Err;
  } else if (f->write_str("fn: <unknown>"_s) != Result::Ok) {
    return Result::Err;
  }
  if (Option<BytesOrWide> file = s->file(); file.is_some()) {
    if (f->write_str(", file: \""_s) != Result::Ok || debug_bytes_or_wide(&*file, f) != Result::Ok ||
        f->write_str("\""_s) != Result::Ok)
      return Result::Err;
  }
  if (s->lineno.is_some()) {
    // Copied to a named local because `arg` takes its address, which must stay valid until
    // `write_fmt` returns.
    u32 line = *s->lineno;
    core::fmt::format_args::Args<", line: {}"> text{
        core::fmt::format_args::arg(&line, core::fmt::num::display_u32)};
    if (f->write_fmt(text.get()) != Result::Ok) return Result::Err;
  }
  return f->write_str(" }"_s);
}

// Fetches the current directory on each call, so a debug listing does so once per file name, and a
// directory change midway would show in the later names.
Result debug_bytes_or_wide(const void* b, Formatter* f) {
  Option<path::PathBuf> dir = cwd_now();
  return backtrace_qn::print::output_filename(f, *static_cast<const BytesOrWide*>(b), PrintFmt::Short,
                                              as_path(dir));
}

}  // namespace quon::std::backtrace
