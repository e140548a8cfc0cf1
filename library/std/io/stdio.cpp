#include "std/io/stdio.h"

#include <atomic>
#include <new>

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/io/error/const_error.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/sync/once.h"
#include "std/sys/thread_local/native/eager.h"
#include "std/thread/local.h"

namespace quon::std::io::stdio {

namespace {

using buffered::bufreader::BufReader;
using buffered::linewriter::LINE_WRITER_CAPACITY;
using buffered::linewriter::LineWriter;
using sys::io::io_slice::iovec::total_len;
using sys::stdio::unix::is_ebadf;

// These numbers serve only the `is_terminal` queries below; reads and writes go through the raw
// handles' inner objects.
constexpr i32 STDIN_FD = 0;
constexpr i32 STDOUT_FD = 1;
constexpr i32 STDERR_FD = 2;

// A process-wide object made on first use and never destroyed: plain bytes keep the
// static trivially destructible, so nothing runs at exit.
template <class T>
struct Global {
  // Until this Once has completed, `bytes` holds no T, so `get` may be called only after that.
  sync::once::Once once;
  alignas(T) unsigned char bytes[sizeof(T)]{};
  // The object was made by placement new inside a byte array, so the cast pointer needs launder
  // before it may be used as a T*.
  T* get() { return ::std::launder(reinterpret_cast<T*>(bytes)); }
};

// Constant initialisation leaves no start-up order to respect: a static constructor elsewhere can
// already call `stdin` or `stdout`.
constinit Global<StdinInner> STDIN;
constinit Global<StdoutInner> STDOUT;
constinit StderrInner STDERR_INSTANCE;

// Gates the per-thread capture slot: until a capture is installed anywhere, printing never
// touches thread-local storage. Relaxed: the slot it guards is private to its thread.
constinit ::std::atomic<bool> OUTPUT_CAPTURE_USED{false};

// This thread's capture sink, held as the owner's raw pointer; the slot's destructor drops
// the sink.
void drop_sink(void* sink) {
  // `from_raw` takes back the reference that `into_raw` gave to the slot, and `dropped` releases
  // it at once.
  if (sink != nullptr) LocalStream dropped = LocalStream::from_raw(sink);
}
using CaptureSlot = sys::thread_local_::native::eager::PointerSlot<void, drop_sink>;
constinit thread_local CaptureSlot OUTPUT_CAPTURE;

// The slot, or null once the thread's destructors have run.
CaptureSlot* capture_slot() { return OUTPUT_CAPTURE.get() != nullptr ? &OUTPUT_CAPTURE : nullptr; }

// Moves ownership out of the slot. The pointer is cleared before the owner is rebuilt, so the
// slot's destructor cannot release the same reference a second time.
Option<LocalStream> slot_take(CaptureSlot* slot) {
  void* sink = slot->ptr;
  slot->ptr = nullptr;
  if (sink == nullptr) return None;
  return Option<LocalStream>(LocalStream::from_raw(sink));
}

// Puts `sink` into the slot and returns what was there.
Option<LocalStream> slot_replace(CaptureSlot* slot, Option<LocalStream> sink) {
  // The old sink must come out first: overwriting the pointer would leak its reference. With None
  // as the new sink the slot simply stays empty.
  Option<LocalStream> previous = slot_take(slot);
  if (sink.is_some()) slot->ptr = sink->into_raw();
  return previous;
}

// The Once runs the constructor for a single caller, so threads that pass the check in `stdin`
// together still end up with one object.
[[gnu::noinline]] void init_stdin() {
  STDIN.once.call_once_force([](const sync::once::OnceState&) {
    ::new (STDIN.bytes) StdinInner(sys::stdio::unix::STDIN_BUF_SIZE, StdinRaw());
  });
}

// True when this call created the object (with the given capacity).
[[gnu::noinline]] bool init_stdout(usize capacity) {
  // Stays false when another call built the object, in which case `capacity` had no effect.
  // `cleanup` relies on this to know whether there may be a buffer to flush.
  bool created = false;
  STDOUT.once.call_once_force([&](const sync::once::OnceState&) {
    ::new (STDOUT.bytes) StdoutInner(capacity, StdoutRaw());
    created = true;
  });
  return created;
}

// A closed descriptor reads as the end of input / accepts everything written to it.
Result<usize> ebadf_as(Result<usize> r, usize value) {
  // `value` is the count to report for a closed descriptor: 0 for a read, the full length for a
  // write. Writing 10 bytes to a closed descriptor thus gives Ok(10), and a caller looping over
  // short writes finishes. Other errors pass through unchanged.
  if (r.is_err() && is_ebadf(r.err())) return Ok(value);
  return r;
}
Result<Unit> ebadf_as_ok(Result<Unit> r) {
  if (r.is_err() && is_ebadf(r.err())) return Ok();
  return r;
}

// The published places of the two panics of this module.
constexpr Str STDIO_FILE = Str::lit("library/std/src/io/stdio");
constexpr Location PRINT_FAILED_AT{STDIO_FILE, 1165, 9};
constexpr Location CAPTURE_DESTROYED_AT{STDIO_FILE, 1115, 34};

[[noreturn, gnu::cold, gnu::noinline]] void print_failed(Str label, const Error& e) {
  core::fmt::format_args::Args<"failed printing to {}: {}"> m{
      core::fmt::format_args::arg(&label, core::fmt::display_str),
      core::fmt::format_args::arg(&e, error::display_error)};
  core::panicking::panic_fmt(m.get(), &PRINT_FAILED_AT);
}

// Prints the name alone and never looks at the object, so formatting a handle or lock for
// debugging takes no lock.
core::fmt::Result debug_named(core::fmt::Formatter* f, Str name) {
  return f->debug_struct(name).finish_non_exhaustive();
}

}  // namespace

// ---- Raw handles ----

Result<usize> StdinRaw::read(Slice<u8> buf) { return ebadf_as(inner_.read(buf), 0); }
Result<Unit> StdinRaw::read_buf(BorrowedCursor& cursor) { return ebadf_as_ok(inner_.read_buf(cursor)); }
Result<usize> StdinRaw::read_vectored(Slice<IoSliceMut> bufs) { return ebadf_as(inner_.read_vectored(bufs), 0); }
// The default loop runs on the inner handle, so EBADF arrives here as an error and becomes a count
// of 0.
Result<usize> StdinRaw::read_to_end(Vec<u8>& v) {
  return ebadf_as(read::default_read_to_end(inner_, v, None), 0);
}
Result<usize> StdinRaw::read_to_string(alloc::string::String& s) {
  return ebadf_as(read::default_read_to_string(inner_, s, None), 0);
}
Result<Unit> StdinRaw::read_exact(Slice<u8> buf) {
  // An empty request needs no bytes, so it succeeds even when the descriptor is closed.
  if (buf.len == 0) return Ok();
  Result<Unit> r = read::default_read_exact(inner_, buf);
  // A closed descriptor counts as empty input, and at least one byte was asked for, so this is the
  // end-of-input error. Mapping it to Ok, as the other reads do, would claim that the buffer had
  // been filled.
  if (r.is_err() && is_ebadf(r.err())) return Err(Error::from_static(&error::const_error::READ_EXACT_EOF));
  return r;
}
// Follows the same rule as `read_exact`, measured by the cursor's remaining capacity; bytes read
// before a failure stay counted in the cursor.
Result<Unit> StdinRaw::read_buf_exact(BorrowedCursor& cursor) {
  if (cursor.capacity() == 0) return Ok();
  Result<Unit> r = read::default_read_buf_exact(inner_, cursor);
  if (r.is_err() && is_ebadf(r.err())) return Err(Error::from_static(&error::const_error::READ_EXACT_EOF));
  return r;
}

Result<usize> StdoutRaw::write(Slice<const u8> buf) { return ebadf_as(inner_.write(buf), buf.len); }
Result<usize> StdoutRaw::write_vectored(Slice<IoSlice> bufs) {
  return ebadf_as(inner_.write_vectored(bufs), total_len(bufs));
}
// EBADF at any point of the loop ends it as success, and the rest of the buffer is dropped.
Result<Unit> StdoutRaw::write_all(Slice<const u8> buf) { return ebadf_as_ok(write::default_write_all(inner_, buf)); }
Result<Unit> StdoutRaw::write_all_vectored(Slice<IoSlice> bufs) {
  return ebadf_as_ok(write::write_all_vectored(inner_, bufs));
}
// Formats into this object instead of `inner_`, so the pieces of text pass through the EBADF rule
// of the methods above.
Result<Unit> StdoutRaw::write_fmt(const core::fmt::Arguments* args) {
  return ebadf_as_ok(write::default_write_fmt(*this, args));
}

Result<usize> StderrRaw::write(Slice<const u8> buf) { return ebadf_as(inner_.write(buf), buf.len); }
Result<usize> StderrRaw::write_vectored(Slice<IoSlice> bufs) {
  return ebadf_as(inner_.write_vectored(bufs), total_len(bufs));
}
Result<Unit> StderrRaw::write_all(Slice<const u8> buf) { return ebadf_as_ok(write::default_write_all(inner_, buf)); }
Result<Unit> StderrRaw::write_all_vectored(Slice<IoSlice> bufs) {
  return ebadf_as_ok(write::write_all_vectored(inner_, bufs));
}
Result<Unit> StderrRaw::write_fmt(const core::fmt::Arguments* args) {
  return ebadf_as_ok(write::default_write_fmt(*this, args));
}

// ---- Locks ----

Result<usize> StdinLock::read(Slice<u8> buf) { return guard_->read(buf); }
Result<Unit> StdinLock::read_buf(BorrowedCursor& cursor) { return guard_->read_buf(cursor); }
Result<usize> StdinLock::read_vectored(Slice<IoSliceMut> bufs) { return guard_->read_vectored(bufs); }
Result<usize> StdinLock::read_to_end(Vec<u8>& v) { return guard_->read_to_end(v); }
Result<usize> StdinLock::read_to_string(alloc::string::String& s) { return guard_->read_to_string(s); }
Result<Unit> StdinLock::read_exact(Slice<u8> buf) { return guard_->read_exact(buf); }
// The slice is a view handed out under this lock: use it before the lock is released or the next
// read is made, then report the bytes used through `consume`.
Result<Slice<const u8>> StdinLock::fill_buf() { return guard_->fill_buf(); }
void StdinLock::consume(usize n) { guard_->consume(n); }
Result<usize> StdinLock::read_until(u8 delim, Vec<u8>& v) { return guard_->read_until(delim, v); }
Result<usize> StdinLock::read_line(alloc::string::String& s) { return guard_->read_line(s); }

Option<Result<alloc::string::String>> StdinLines::next() {
  return buffered::bufreader::detail::next_line(lock_);
}

// Each operation borrows the cell for itself alone, so a nested print on this thread
// (which re-enters the lock) finds it free again between pieces.
Result<usize> StdoutLock::write(Slice<const u8> buf) { return guard_->borrow_mut()->write(buf); }
Result<usize> StdoutLock::write_vectored(Slice<IoSlice> bufs) { return guard_->borrow_mut()->write_vectored(bufs); }
Result<Unit> StdoutLock::write_all(Slice<const u8> buf) { return guard_->borrow_mut()->write_all(buf); }
// The named borrow lasts until the loop returns, so all the slices go out under a single borrow.
Result<Unit> StdoutLock::write_all_vectored(Slice<IoSlice> bufs) {
  auto w = guard_->borrow_mut();
  return write::write_all_vectored(*w, bufs);
}
// Passing the borrowed writer instead of the lock would keep the cell borrowed while Display code
// runs, and a nested print would then fail to borrow it.
Result<Unit> StdoutLock::write_fmt(const core::fmt::Arguments* args) { return write::default_write_fmt(*this, args); }
Result<Unit> StdoutLock::flush() { return guard_->borrow_mut()->flush(); }

Result<usize> StderrLock::write(Slice<const u8> buf) { return guard_->borrow_mut()->write(buf); }
Result<usize> StderrLock::write_vectored(Slice<IoSlice> bufs) { return guard_->borrow_mut()->write_vectored(bufs); }
Result<Unit> StderrLock::write_all(Slice<const u8> buf) { return guard_->borrow_mut()->write_all(buf); }
Result<Unit> StderrLock::write_all_vectored(Slice<IoSlice> bufs) {
  return guard_->borrow_mut()->write_all_vectored(bufs);
}
Result<Unit> StderrLock::write_fmt(const core::fmt::Arguments* args) { return write::default_write_fmt(*this, args); }
Result<Unit> StderrLock::flush() { return guard_->borrow_mut()->flush(); }

// ---- Handles ----

Result<usize> Stdin::read_line(alloc::string::String& s) const { return lock().read_line(s); }
// The temporary lock is released at the end of the statement. Bytes read ahead stay in the shared
// buffer, so the next read through another handle continues from them.
Result<usize> Stdin::read(Slice<u8> buf) const { return lock().read(buf); }
Result<usize> Stdin::read_vectored(Slice<IoSliceMut> bufs) const { return lock().read_vectored(bufs); }
Result<usize> Stdin::read_to_end(Vec<u8>& v) const { return lock().read_to_end(v); }
Result<usize> Stdin::read_to_string(alloc::string::String& s) const { return lock().read_to_string(s); }
Result<Unit> Stdin::read_exact(Slice<u8> buf) const { return lock().read_exact(buf); }
// Asks about the descriptor itself without locking, so the answer does not wait for a thread
// blocked in a read.
bool Stdin::is_terminal() const { return sys::stdio::unix::is_terminal(STDIN_FD); }

Result<usize> Stdout::write(Slice<const u8> buf) const { return lock().write(buf); }
// Two calls in a row may have another thread's output between them; keep one `lock()` across both
// to prevent that.
Result<usize> Stdout::write_vectored(Slice<IoSlice> bufs) const { return lock().write_vectored(bufs); }
Result<Unit> Stdout::write_all(Slice<const u8> buf) const { return lock().write_all(buf); }
Result<Unit> Stdout::write_all_vectored(Slice<IoSlice> bufs) const { return lock().write_all_vectored(bufs); }
Result<Unit> Stdout::write_fmt(const core::fmt::Arguments* args) const { return lock().write_fmt(args); }
Result<Unit> Stdout::flush() const { return lock().flush(); }
bool Stdout::is_terminal() const { return sys::stdio::unix::is_terminal(STDOUT_FD); }

Result<usize> Stderr::write(Slice<const u8> buf) const { return lock().write(buf); }
Result<usize> Stderr::write_vectored(Slice<IoSlice> bufs) const { return lock().write_vectored(bufs); }
Result<Unit> Stderr::write_all(Slice<const u8> buf) const { return lock().write_all(buf); }
Result<Unit> Stderr::write_all_vectored(Slice<IoSlice> bufs) const { return lock().write_all_vectored(bufs); }
Result<Unit> Stderr::write_fmt(const core::fmt::Arguments* args) const { return lock().write_fmt(args); }
Result<Unit> Stderr::flush() const { return lock().flush(); }
bool Stderr::is_terminal() const { return sys::stdio::unix::is_terminal(STDERR_FD); }

Stdin stdin() {
  if (!STDIN.once.is_completed()) init_stdin();
  return Stdin(STDIN.get());
}

Stdout stdout() {
  // The capacity counts only for the call that creates the object. After `cleanup` the Once is
  // complete, so later handles get the unbuffered writer.
  if (!STDOUT.once.is_completed()) (void)init_stdout(LINE_WRITER_CAPACITY);
  return Stdout(STDOUT.get());
}

// Needs no creation step, as the object is constant-initialised.
Stderr stderr() { return Stderr(&STDERR_INSTANCE); }

core::fmt::Result debug_stdin(const void*, core::fmt::Formatter* f) { return debug_named(f, "Stdin"_s); }
core::fmt::Result debug_stdin_lock(const void*, core::fmt::Formatter* f) { return debug_named(f, "StdinLock"_s); }
core::fmt::Result debug_stdout(const void*, core::fmt::Formatter* f) { return debug_named(f, "Stdout"_s); }
core::fmt::Result debug_stdout_lock(const void*, core::fmt::Formatter* f) { return debug_named(f, "StdoutLock"_s); }
core::fmt::Result debug_stderr(const void*, core::fmt::Formatter* f) { return debug_named(f, "Stderr"_s); }
core::fmt::Result debug_stderr_lock(const void*, core::fmt::Formatter* f) { return debug_named(f, "StderrLock"_s); }

// ---- Printing and output capture ----

void _print(const core::fmt::Arguments* args) {
  // The flag says only that some thread has installed a capture; a thread without one gets false
  // from the second test and goes on to the real stream.
  if (OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed) && print_to_buffer_if_capture_used(args)) return;
  Result<Unit> r = stdout().write_fmt(args);
  // The raw handle has already turned a closed descriptor into success, so this panic is for other
  // failures, such as a full disk.
  if (r.is_err()) print_failed("stdout"_s, r.err());
}

void _eprint(const core::fmt::Arguments* args) {
  if (OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed) && print_to_buffer_if_capture_used(args)) return;
  Result<Unit> r = stderr().write_fmt(args);
  if (r.is_err()) print_failed("stderr"_s, r.err());
}

Option<LocalStream> take_output_capture() {
  // The flag is set and never cleared, so passing this test does not mean that this thread has a
  // sink.
  if (!OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed)) return None;
  CaptureSlot* slot = capture_slot();
  if (slot == nullptr) return None;
  return slot_take(slot);
}

bool print_to_buffer_if_capture_used(const core::fmt::Arguments* args) {
  // The slot stays empty while the sink is written, so a print or panic raised meanwhile
  // goes to the real stream instead of recursing into the sink.
  Option<LocalStream> sink = take_output_capture();
  if (sink.is_none()) return false;
  {
    // The block ends the guard before the sink goes back, so its mutex is not held while the slot
    // changes hands or a replaced sink is dropped.
    sync::MutexGuard<Vec<u8>> buf = (*sink)->lock();
    (void)write::write_fmt(*buf, args);
  }
  // Whatever was installed meanwhile is replaced (and dropped).
  CaptureSlot* slot = capture_slot();
  // If the slot is gone by now, the sink is dropped on return; the text remains for whoever else
  // shares the vector.
  if (slot != nullptr) (void)slot_replace(slot, static_cast<Option<LocalStream>&&>(sink));
  // True even when the write failed: the text counts as captured and is not printed again on the
  // real stream.
  return true;
}

core::Result<Option<LocalStream>, Unit> try_set_output_capture(Option<LocalStream> sink) {
  // Removing a capture when none was ever installed returns early and leaves the flag false, which
  // keeps printing on its short path.
  if (sink.is_none() && !OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed)) return Ok(Option<LocalStream>());
  // Must be set for the sink to be found: while it is false, `_print` and `take_output_capture` do
  // not look at the slot.
  OUTPUT_CAPTURE_USED.store(true, ::std::memory_order_relaxed);
  CaptureSlot* slot = capture_slot();
  if (slot == nullptr) return Err(Unit{});
  return Ok(slot_replace(slot, static_cast<Option<LocalStream>&&>(sink)));
}

Option<LocalStream> set_output_capture(Option<LocalStream> sink) {
  core::Result<Option<LocalStream>, Unit> r = try_set_output_capture(static_cast<Option<LocalStream>&&>(sink));
  if (r.is_err()) thread::local::panic_access_error(&CAPTURE_DESTROYED_AT);
  return static_cast<Option<LocalStream>&&>(r.value());
}

void attempt_print_to_stderr(const core::fmt::Arguments* args) {
  // Needs no flag test of its own, because `take_output_capture` makes it.
  if (print_to_buffer_if_capture_used(args)) return;
  (void)stderr().write_fmt(args);
}

void cleanup() {
  // Never created: make it unbuffered from the start, there is nothing to flush.
  if (!STDOUT.once.is_completed() && init_stdout(0)) return;
  cleanup_stream(*STDOUT.get());
}

void cleanup_stream(StdoutInner& out) {
  // The exit never waits for a thread that holds standard output, and never panics: a
  // lock this thread holds at the largest count is given up on the same way.
  if (!out.raw.try_lock_without_overflow()) return;
  {
    // Borrowed already only when the exit comes from inside a write on this thread; that
    // write still owns the buffer, so it is left alone.
    Option<core::cell::RefMut<LineWriter<StdoutRaw>>> cell = out.data.try_borrow_mut();
    if (cell.is_some()) {
      LineWriter<StdoutRaw>& w = **cell;
      w.~LineWriter();  // flushes what is buffered; errors are ignored
      ::new (&w) LineWriter<StdoutRaw>(0, StdoutRaw());
    }
  }
  out.raw.unlock();
}

}  // namespace quon::std::io::stdio
