// Sinks and option builders shared by the formatting tests.
#pragma once

#include <string>
#include <vector>

#include "core/fmt/formatter.h"
#include "core/fmt/write.h"

namespace quon_test {

using namespace quon;
using namespace quon::core::fmt;
// Declared here so that neither the library's `std` layer nor the result template of
// core/result.h makes these names ambiguous once their headers are included too.
namespace std = ::std;
using Result = ::quon::core::fmt::Result;

// Records every sink operation, so tests can see how text reached the sink.
struct RecordingSink {
  struct Call {
    char kind;  // 's' write_str, 'c' write_char
    ::std::string text;
    u32 ch = 0;
  };
  ::std::vector<Call> calls;
  ::std::string out;
  // The write (counting both kinds, from 0) that fails; -1 never.
  int fail_at = -1;
  int writes = 0;

  Result write_str(Str s) {
    if (writes++ == fail_at) return Result::Err;
    calls.push_back({'s', ::std::string(s.ptr, s.len)});
    out.append(s.ptr, s.len);
    return Result::Ok;
  }
  Result write_char(u32 c) {
    if (writes++ == fail_at) return Result::Err;
    u8 buf[4];
    usize n = core::char_::methods::encode_utf8_raw_unchecked(c, buf);
    ::std::string t(reinterpret_cast<char*>(buf), n);
    calls.push_back({'c', t, c});
    out += t;
    return Result::Ok;
  }
  WriteRef ref() { return as_write(*this); }
};

// A sink with only write_str: its write_char is the shared default.
struct StrOnlySink {
  ::std::vector<::std::string> strs;
  Result write_str(Str s) {
    strs.emplace_back(s.ptr, s.len);
    return Result::Ok;
  }
};

// Options as a format string would give them; -1 means absent.
struct Opts {
  u32 fill = ' ';
  Alignment align = Alignment::Unknown;
  bool plus = false;
  bool minus = false;
  bool alternate = false;
  bool zero = false;
  int width = -1;
  int precision = -1;

  u32 flag_word() const {
    u32 w = flags::ALWAYS_SET | fill | (u32(align) << flags::ALIGN_SHIFT);
    if (plus) w |= flags::SIGN_PLUS;
    if (minus) w |= flags::SIGN_MINUS;
    if (alternate) w |= flags::ALTERNATE;
    if (zero) w |= flags::SIGN_AWARE_ZERO_PAD;
    if (width >= 0) w |= flags::WIDTH;
    if (precision >= 0) w |= flags::PRECISION;
    return w;
  }
  FormattingOptions options() const {
    return FormattingOptions{flag_word(), u16(width < 0 ? 0 : width),
                             u16(precision < 0 ? 0 : precision)};
  }
};

// Runs one formatting function on a value with the given options; returns the text.
template <class T>
::std::string format_with(FormatFn fn, const T& value, const Opts& o) {
  RecordingSink sink;
  Formatter f(sink.ref(), o.options());
  Result r = fn(&value, &f);
  if (r != Result::Ok) return "<failed>";
  return sink.out;
}

}  // namespace quon_test
