// A `core::fmt::Write` sink for fuzz targets: it records the bytes it is given and refuses
// one chosen write (the `fail_at`-th call of write_str or write_char, counting from 0; never
// when it is `NEVER`). The engine must stop at the first refusal, so any call after it is a
// finding and aborts on the spot. Fill characters arrive through write_char and are
// recorded UTF-8 encoded, four bytes for anything from U+10000 up (flag words may carry any
// 21-bit fill).
//
//   RecordingSink sink(3);
//   core::fmt::write(sink.as_write(), &args);   // fails at the fourth write
//   sink.output();                               // what the first three wrote
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::fuzz {

// UTF-8 as the sink records a character: the usual 1-4 byte forms, extended to every
// value below 2^21.
inline void append_utf8(::std::string& out, u32 c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | ((c >> 18) & 0x07));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

class RecordingSink {
 public:
  static constexpr usize NEVER = ~usize(0);

  explicit RecordingSink(usize fail_at = NEVER) : fail_at_(fail_at) {}

  core::fmt::WriteRef as_write() { return core::fmt::WriteRef{this, &TABLE}; }
  const ::std::string& output() const { return out_; }
  bool refused() const { return refused_; }
  usize writes() const { return writes_; }
  // The length of the output after the first `k` writes.
  usize output_after(usize k) const { return k == 0 ? 0 : ends_[k - 1]; }

 private:
  using Result = core::fmt::Result;

  // Counts the call; false when this one is refused.
  bool accept(const char* what) {
    if (refused_) {
      ::std::fprintf(stderr, "sink: %s called after the sink refused a write\n", what);
      ::std::abort();
    }
    if (writes_++ == fail_at_) {
      refused_ = true;
      return false;
    }
    return true;
  }

  static Result write_str(void* self, const char* data, usize len) {
    RecordingSink* s = static_cast<RecordingSink*>(self);
    if (!s->accept("write_str")) return Result::Err;
    s->out_.append(data, len);
    s->ends_.push_back(s->out_.size());
    return Result::Ok;
  }
  static Result write_char(void* self, u32 c) {
    RecordingSink* s = static_cast<RecordingSink*>(self);
    if (!s->accept("write_char")) return Result::Err;
    append_utf8(s->out_, c);
    s->ends_.push_back(s->out_.size());
    return Result::Ok;
  }
  static Result write_fmt(void* self, const core::fmt::Arguments* args) {
    return core::fmt::write(self, &TABLE, args);
  }

  static const core::fmt::WriteVTable TABLE;

  usize fail_at_;
  usize writes_ = 0;
  bool refused_ = false;
  ::std::string out_;
  ::std::vector<usize> ends_;
};

inline const core::fmt::WriteVTable RecordingSink::TABLE{
    VTableHeader{nullptr, sizeof(RecordingSink), alignof(RecordingSink)}, &write_str,
    &write_char, &write_fmt};

}  // namespace quon::fuzz
