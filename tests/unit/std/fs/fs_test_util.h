// What the file-system tests share: paths from test strings, error texts, fixtures.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/fmt/format_args.h"
#include "core/fmt/write.h"
#include "std/fs.h"
#include "std/io/error.h"
#include "support/temp_dir.h"

namespace fs_test {

inline quon::std::path::Path P(const std::string& s) {
  return quon::std::path::Path(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s.data()), s.size()});
}

inline std::string bytes_str(quon::Slice<const quon::u8> b) {
  return std::string(reinterpret_cast<const char*>(b.ptr), b.len);
}

// A value rendered with one formatting function ("{}" or "{:?}").
struct TextSink {
  std::string out;
  quon::core::fmt::Result write_str(quon::Str s) {
    out.append(s.ptr, s.len);
    return quon::core::fmt::Result::Ok;
  }
};
template <class T>
std::string render(const T& v, quon::core::fmt::Result (*fn)(const void*, quon::core::fmt::Formatter*)) {
  using namespace quon::core::fmt::format_args;
  Args<"{}"> a{arg(&v, fn)};
  TextSink sink;
  EXPECT_EQ(quon::core::fmt::write(quon::core::fmt::as_write(sink), a.get()), quon::core::fmt::Result::Ok);
  return sink.out;
}

// `result | or_(fallback)`: the value, or the fallback on an error.
template <class U>
struct Or {
  U fallback;
};
template <class U>
Or<U> or_(U u) {
  return Or<U>{u};
}
template <class T, class U>
T operator|(const quon::core::result::Result<T, quon::std::io::Error>& r, Or<U> o) {
  return r.is_ok() ? r.value() : T(o.fallback);
}

inline std::string display(const quon::std::io::Error& e) { return render(e, quon::std::io::error::display_error); }

}  // namespace fs_test
