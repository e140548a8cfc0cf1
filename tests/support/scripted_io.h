// A scripted reader and writer for the I/O algorithms: each call takes the next step of
// its script (bytes, a partial accept, 0, an errno, an interruption, a panic, a count
// larger than the buffer) and is recorded, so a test states the calls it expects.
// When the script runs out the reader reports end of input and the writer takes
// everything.
//
//   ScriptedReader r{{data("abc"), interrupted(), data("de")}};
//   ScriptedWriter w{{accept(2), zero()}};
//   EXPECT_EQ(r.calls, (::std::vector<size_t>{32, 32, 32, 32}));
#pragma once

#include <errno.h>

#include <deque>
#include <string>
#include <vector>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/result.h"
#include "core/slice.h"
#include "std/io/error.h"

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

}  // namespace quon_test
