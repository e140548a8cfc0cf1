// The standard streams: process-wide handles on descriptors 0, 1 and 2, and the printing
// entry points compiled code calls (`_print`, `_eprint`).
//
// Standard input is a mutex around an 8192-byte `BufReader`; standard output a lock the
// holding thread may take again (`ReentrantLock`) around a cell holding a `LineWriter` of
// 1024 bytes; standard error the same lock around the unbuffered raw handle. Every
// operation on a handle takes the lock for that one operation; `write_fmt` holds it for the
// whole message, so one print is never interleaved with another thread's, and a Display
// that prints on the same thread re-enters instead of deadlocking. A closed descriptor
// (EBADF) is harmless: input reads as empty, output accepts and drops everything.
//
// Output capture: a thread may install a shared byte vector (`set_output_capture`); its
// prints and its panic reports then go there instead of to the descriptors. Until the first
// capture is installed, printing pays one relaxed load for it.
//
// At exit the runtime cleanup flushes standard output and makes it unbuffered (`cleanup`).
//
//   Args<"{} items\n"> m{arg(&n, display_usize)};
//   std::io::stdio::_print(m.get());
//   { StdoutLock out = stdout().lock();  out.write_all(bytes);  out.flush(); }
#pragma once

#include "alloc/string.h"
#include "alloc/sync.h"
#include "alloc/vec.h"
#include "core/cell/ref_cell.h"
#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/linewriter.h"
#include "std/io/error.h"
#include "std/sync/poison/mutex.h"
#include "std/sync/reentrant_lock.h"
#include "std/sys/stdio/unix.h"

namespace quon::std::io::stdio {

using core::io::BorrowedCursor;
using read::IoSliceMut;
using write::IoSlice;

// ---- Raw handles: no buffer, no lock, the closed-descriptor rule ----

class QUON_EXPORT StdinRaw {
 public:
  Result<usize> read(Slice<u8> buf);
  Result<Unit> read_buf(BorrowedCursor& cursor);
  Result<usize> read_vectored(Slice<IoSliceMut> bufs);
  static constexpr bool is_read_vectored() { return true; }
  Result<usize> read_to_end(Vec<u8>& v);
  Result<usize> read_to_string(alloc::string::String& s);
  Result<Unit> read_exact(Slice<u8> buf);
  Result<Unit> read_buf_exact(BorrowedCursor& cursor);

 private:
  sys::stdio::unix::Stdin inner_;
};

class QUON_EXPORT StdoutRaw {
 public:
  Result<usize> write(Slice<const u8> buf);
  Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  Result<Unit> write_fmt(const core::fmt::Arguments* args);
  Result<Unit> flush() { return Ok(); }

 private:
  sys::stdio::unix::Stdout inner_;
};

class QUON_EXPORT StderrRaw {
 public:
  Result<usize> write(Slice<const u8> buf);
  Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  Result<Unit> write_fmt(const core::fmt::Arguments* args);
  Result<Unit> flush() { return Ok(); }

 private:
  sys::stdio::unix::Stderr inner_;
};

// ---- The global objects ----

using StdinInner = sync::Mutex<buffered::bufreader::BufReader<StdinRaw>>;
using StdoutCell = core::cell::RefCell<buffered::linewriter::LineWriter<StdoutRaw>>;
using StdoutInner = sync::ReentrantLock<StdoutCell>;
using StderrCell = core::cell::RefCell<StderrRaw>;
using StderrInner = sync::ReentrantLock<StderrCell>;

// ---- Locks ----

class QUON_EXPORT StdinLock {
 public:
  explicit StdinLock(StdinInner* inner) : guard_(inner->lock()) {}
  StdinLock(const StdinLock&) = delete;
  StdinLock& operator=(const StdinLock&) = delete;

  Result<usize> read(Slice<u8> buf);
  Result<Unit> read_buf(BorrowedCursor& cursor);
  Result<usize> read_vectored(Slice<IoSliceMut> bufs);
  static constexpr bool is_read_vectored() { return true; }
  Result<usize> read_to_end(Vec<u8>& v);
  Result<usize> read_to_string(alloc::string::String& s);
  Result<Unit> read_exact(Slice<u8> buf);
  Result<Slice<const u8>> fill_buf();
  void consume(usize n);
  Result<usize> read_until(u8 delim, Vec<u8>& v);
  Result<usize> read_line(alloc::string::String& s);

 private:
  sync::MutexGuard<buffered::bufreader::BufReader<StdinRaw>> guard_;
};

// The lines of standard input, each without its "\n" (or "\r\n"); holds the lock until it
// is destroyed.
class QUON_EXPORT StdinLines {
 public:
  explicit StdinLines(StdinInner* inner) : lock_(inner) {}
  // None at end of input; otherwise the next line or the error that stopped it.
  Option<Result<alloc::string::String>> next();

 private:
  StdinLock lock_;
};

class QUON_EXPORT StdoutLock {
 public:
  explicit StdoutLock(StdoutInner* inner) : guard_(inner->lock()) {}
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;

  Result<usize> write(Slice<const u8> buf);
  Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  // Holds this lock for the whole message; the cell is borrowed per piece of text.
  Result<Unit> write_fmt(const core::fmt::Arguments* args);
  Result<Unit> flush();

 private:
  sync::ReentrantLockGuard<StdoutCell> guard_;
};

class QUON_EXPORT StderrLock {
 public:
  explicit StderrLock(StderrInner* inner) : guard_(inner->lock()) {}
  StderrLock(const StderrLock&) = delete;
  StderrLock& operator=(const StderrLock&) = delete;

  Result<usize> write(Slice<const u8> buf);
  Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf);
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs);
  Result<Unit> write_fmt(const core::fmt::Arguments* args);
  Result<Unit> flush();

 private:
  sync::ReentrantLockGuard<StderrCell> guard_;
};

// ---- Handles: each operation takes the lock for its own duration ----

class QUON_EXPORT Stdin {
 public:
  explicit Stdin(StdinInner* inner) : inner_(inner) {}
  // Poisoning is ignored: a mutex poisoned by an earlier panic is used as it is.
  StdinLock lock() const { return StdinLock(inner_); }
  Result<usize> read_line(alloc::string::String& s) const;
  StdinLines lines() const { return StdinLines(inner_); }
  Result<usize> read(Slice<u8> buf) const;
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  static constexpr bool is_read_vectored() { return true; }
  Result<usize> read_to_end(Vec<u8>& v) const;
  Result<usize> read_to_string(alloc::string::String& s) const;
  Result<Unit> read_exact(Slice<u8> buf) const;
  bool is_terminal() const;

 private:
  StdinInner* inner_;
};

class QUON_EXPORT Stdout {
 public:
  explicit Stdout(StdoutInner* inner) : inner_(inner) {}
  StdoutLock lock() const { return StdoutLock(inner_); }
  Result<usize> write(Slice<const u8> buf) const;
  Result<usize> write_vectored(Slice<IoSlice> bufs) const;
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf) const;
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) const;
  Result<Unit> write_fmt(const core::fmt::Arguments* args) const;
  Result<Unit> flush() const;
  bool is_terminal() const;

 private:
  StdoutInner* inner_;
};

class QUON_EXPORT Stderr {
 public:
  explicit Stderr(StderrInner* inner) : inner_(inner) {}
  StderrLock lock() const { return StderrLock(inner_); }
  Result<usize> write(Slice<const u8> buf) const;
  Result<usize> write_vectored(Slice<IoSlice> bufs) const;
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> write_all(Slice<const u8> buf) const;
  Result<Unit> write_all_vectored(Slice<IoSlice> bufs) const;
  Result<Unit> write_fmt(const core::fmt::Arguments* args) const;
  Result<Unit> flush() const;
  bool is_terminal() const;

 private:
  StderrInner* inner_;
};

// The handles; the first call of `stdin`/`stdout` creates the object.
QUON_EXPORT Stdin stdin();
QUON_EXPORT Stdout stdout();
QUON_EXPORT Stderr stderr();

// Debug: the type's name and the non-exhaustive marker ("Stdout { .. }").
QUON_EXPORT core::fmt::Result debug_stdin(const void* self, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_stdin_lock(const void* self, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_stdout(const void* self, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_stdout_lock(const void* self, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_stderr(const void* self, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_stderr_lock(const void* self, core::fmt::Formatter* f);

// ---- Printing and output capture ----

// The capture sink: a byte vector shared between the thread that prints and whoever reads
// what it printed.
using LocalStream = alloc::Arc<sync::Mutex<Vec<u8>>>;

// Prints to standard output (or this thread's capture); an I/O error panics with
// "failed printing to stdout: <error>".
QUON_EXPORT void _print(const core::fmt::Arguments* args);
// The same for standard error ("failed printing to stderr: <error>").
QUON_EXPORT void _eprint(const core::fmt::Arguments* args);

// Installs `sink` (None: removes the capture) for this thread; returns the previous one.
// Panics when the thread's slot is already destroyed.
QUON_EXPORT Option<LocalStream> set_output_capture(Option<LocalStream> sink);
// As `set_output_capture`, but the destroyed slot is an error (the new sink is dropped).
QUON_EXPORT core::Result<Option<LocalStream>, Unit> try_set_output_capture(Option<LocalStream> sink);
// This thread's capture if there is one, else standard error; errors are ignored.
QUON_EXPORT void attempt_print_to_stderr(const core::fmt::Arguments* args);
// Writes to this thread's capture if one is installed; false when there is none.
bool print_to_buffer_if_capture_used(const core::fmt::Arguments* args);
// Takes this thread's capture out of its slot (None when there is none or the slot is gone),
// for a writer that must put it back with `set_output_capture` when done (the panic hook).
Option<LocalStream> take_output_capture();

// The exit cleanup: flush standard output and leave it unbuffered, without waiting for a
// lock another thread holds and without panicking.
void cleanup();
// The same for one standard-output object: given up when its lock cannot be taken at once
// (another thread holds it, or this one at the largest count).
void cleanup_stream(StdoutInner& out);

}  // namespace quon::std::io::stdio
