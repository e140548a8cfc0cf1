// A scripted reader and writer for the I/O algorithms: each call takes the next step of
// its script (bytes, a partial accept, 0, an errno, an interruption, a panic, a count
// larger than the buffer) and is recorded, so a test states the calls it expects.
// When the script runs out the reader reports end of input and the writer takes
// everything. `ScriptedSeeker` is a seekable reader over fixed content that moves its
// position as a file's offset moves and records each seek as text; `ScriptedSeekWriter`
// is the writer with seeks recorded among its calls.
//
//   ScriptedReader r{{data("abc"), interrupted(), data("de")}};
//   ScriptedWriter w{{accept(2), zero()}};
//   EXPECT_EQ(r.calls, (::std::vector<size_t>{32, 32, 32, 32}));
//   ScriptedSeeker f{"0123456789", {ESPIPE}};
//   EXPECT_EQ(f.seeks, (::std::vector<::std::string>{"Current(-3)"}));
#pragma once

#include <errno.h>

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/result.h"
#include "core/slice.h"
#include "std/io/error.h"
#include "std/io/seek.h"

namespace quon_test {

struct Step {
  enum Kind { Data, Accept, Zero, Errno, Interrupted, Panic, Overreport } kind;
  ::std::string bytes;  // Data
  size_t n = 0;         // Accept: at most n bytes; Overreport: this many beyond the buffer
  int code = 0;         // Errno
};
inline Step data(::std::string s) { return Step{Step::Data, ::std::move(s), 0, 0}; }
inline Step accept(size_t n) { return Step{Step::Accept, {}, n, 0}; }
inline Step zero() { return Step{Step::Zero, {}, 0, 0}; }
inline Step os_error(int code) { return Step{Step::Errno, {}, 0, code}; }
inline Step interrupted() { return Step{Step::Interrupted, {}, 0, 0}; }
inline Step panics() { return Step{Step::Panic, {}, 0, 0}; }
inline Step overreport(size_t n) { return Step{Step::Overreport, {}, n, 0}; }

namespace detail {
[[noreturn]] inline void scripted_panic() {
  ::quon::core::panicking::panic(::quon::Str::lit("scripted panic"), QUON_HERE);
}
inline ::quon::std::io::Error scripted_error(const Step& s) {
  return ::quon::std::io::Error::from_raw_os_error(s.kind == Step::Interrupted ? EINTR : s.code);
}
}  // namespace detail

struct ScriptedReader {
  ::std::deque<Step> script;
  ::std::vector<size_t> calls;  // the buffer length of each call

  ScriptedReader(::std::vector<Step> s) : script(s.begin(), s.end()) {}

  ::quon::std::io::Result<size_t> read(::quon::Slice<::quon::u8> buf) {
    calls.push_back(buf.len);
    if (script.empty()) return ::quon::Ok(size_t(0));
    Step& s = script.front();
    switch (s.kind) {
      case Step::Data: {
        size_t n = s.bytes.size() < buf.len ? s.bytes.size() : buf.len;
        if (n != 0) __builtin_memcpy(buf.ptr, s.bytes.data(), n);
        s.bytes.erase(0, n);  // a longer piece continues in the next call
        if (s.bytes.empty()) script.pop_front();
        return ::quon::Ok(n);
      }
      case Step::Overreport: {
        size_t n = buf.len + s.n;
        script.pop_front();
        return ::quon::Ok(n);
      }
      case Step::Panic: script.pop_front(); detail::scripted_panic();
      case Step::Errno:
      case Step::Interrupted: {
        auto e = detail::scripted_error(s);
        script.pop_front();
        return ::quon::Err(static_cast<::quon::std::io::Error&&>(e));
      }
      default: script.pop_front(); return ::quon::Ok(size_t(0));
    }
  }
};

struct ScriptedWriter {
  ::std::deque<Step> script;
  ::std::vector<::std::string> calls;  // the bytes offered by each write call
  ::std::string received;              // the bytes accepted, in order
  int flushes = 0;

  ScriptedWriter(::std::vector<Step> s = {}) : script(s.begin(), s.end()) {}

  ::quon::std::io::Result<size_t> write(::quon::Slice<const ::quon::u8> buf) {
    ::std::string offered(reinterpret_cast<const char*>(buf.ptr), buf.len);
    calls.push_back(offered);
    if (script.empty()) {
      received += offered;
      return ::quon::Ok(buf.len);
    }
    Step s = script.front();
    script.pop_front();
    switch (s.kind) {
      case Step::Accept: {
        size_t n = s.n < buf.len ? s.n : buf.len;
        received += offered.substr(0, n);
        return ::quon::Ok(n);
      }
      case Step::Zero: return ::quon::Ok(size_t(0));
      case Step::Overreport: return ::quon::Ok(buf.len + s.n);
      case Step::Panic: detail::scripted_panic();
      case Step::Errno:
      case Step::Interrupted: return ::quon::Err(detail::scripted_error(s));
      default: received += offered; return ::quon::Ok(buf.len);
    }
  }
  ::quon::std::io::Result<::quon::Unit> flush() {
    ++flushes;
    return ::quon::Ok();
  }
};

// "Start(4)", "End(-2)", "Current(-9223372036854775808)".
inline ::std::string describe(::quon::std::io::SeekFrom to) {
  using Kind = ::quon::std::io::SeekFrom::Kind;
  if (to.kind == Kind::Start) return "Start(" + ::std::to_string(to.start()) + ")";
  return (to.kind == Kind::End ? "End(" : "Current(") + ::std::to_string(to.relative()) + ")";
}

namespace detail {
// Where a file offset at `pos` in a file of `len` bytes lands, as the kernel moves it:
// past the end is fine, before 0 or beyond the largest signed offset is EINVAL (-1 here).
inline int64_t file_target(uint64_t len, uint64_t pos, ::quon::std::io::SeekFrom to) {
  using Kind = ::quon::std::io::SeekFrom::Kind;
  if (to.kind == Kind::Start) return to.start() > uint64_t(INT64_MAX) ? -1 : int64_t(to.start());
  int64_t base = int64_t(to.kind == Kind::End ? len : pos), target;
  if (__builtin_add_overflow(base, to.relative(), &target) || target < 0) return -1;
  return target;
}
}  // namespace detail

struct ScriptedSeeker {
  ::std::string content;
  ::std::deque<int> seek_script;  // the errno each next seek fails with; 0 lets it through
  uint64_t pos = 0;
  size_t chunk = SIZE_MAX;             // the most one read returns
  ::std::vector<size_t> reads;         // the buffer length of each read
  ::std::vector<::std::string> seeks;  // each seek, as `describe` writes it

  ScriptedSeeker(::std::string c, ::std::vector<int> s = {}) : content(::std::move(c)), seek_script(s.begin(), s.end()) {}

  ::quon::std::io::Result<size_t> read(::quon::Slice<::quon::u8> buf) {
    reads.push_back(buf.len);
    size_t start = pos < content.size() ? size_t(pos) : content.size();
    size_t n = content.size() - start;
    if (n > buf.len) n = buf.len;
    if (n > chunk) n = chunk;
    if (n != 0) __builtin_memcpy(buf.ptr, content.data() + start, n);
    pos += n;
    return ::quon::Ok(n);
  }

  ::quon::std::io::Result<uint64_t> seek(::quon::std::io::SeekFrom to) {
    seeks.push_back(describe(to));
    if (!seek_script.empty()) {
      int code = seek_script.front();
      seek_script.pop_front();
      if (code != 0) return ::quon::Err(::quon::std::io::Error::from_raw_os_error(code));
    }
    int64_t target = detail::file_target(content.size(), pos, to);
    if (target < 0) return ::quon::Err(::quon::std::io::Error::from_raw_os_error(EINVAL));
    pos = uint64_t(target);
    return ::quon::Ok(pos);
  }
};

// A ScriptedWriter that also seeks: each seek is one more entry of `calls`, "seek " and the
// target as `describe` writes it, so a test sees it among the writes. The position is the
// count of accepted bytes, which is what an appending file would report.
struct ScriptedSeekWriter : ScriptedWriter {
  using ScriptedWriter::ScriptedWriter;
  ::quon::std::io::Result<uint64_t> seek(::quon::std::io::SeekFrom to) {
    calls.push_back("seek " + describe(to));
    int64_t target = detail::file_target(received.size(), received.size(), to);
    if (target < 0) return ::quon::Err(::quon::std::io::Error::from_raw_os_error(EINVAL));
    return ::quon::Ok(uint64_t(target));
  }
};

}  // namespace quon_test
