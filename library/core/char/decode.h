// UTF-16 decoding: `DecodeUtf16` turns code units into characters, pairing surrogates.
//
// A unit outside D800..DFFF is a character; a high surrogate (D800..DBFF) followed by a
// low one (DC00..DFFF) is one character above U+FFFF. Any other surrogate is unpaired and
// yields an error carrying that unit; decoding then goes on with the following unit (a
// high surrogate followed by a non-surrogate gives the error, then that unit's character).
// The unit source is any type with `Option<u16> next()`.
//
//   UnitSlice src{units};   DecodeUtf16<UnitSlice> d(src);
//   while (auto r = d.next()) { if (r->is_ok()) push(r->value()); else fail(r->err().code); }
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::char_::decode {

struct DecodeUtf16Error {
  u16 code;
};

// "unpaired surrogate found: " and the unit in lower-case hexadecimal; not padded.
QUON_EXPORT fmt::Result display_decode_utf16_error(const void* e /* DecodeUtf16Error* */,
                                                   fmt::Formatter* f);

// Units from a slice.
struct UnitSlice {
  Slice<const u16> units;
  usize pos = 0;
  Option<u16> next() {
    if (pos == units.len) return None;
    return units.ptr[pos++];
  }
};

template <class Src>
class DecodeUtf16 {
 public:
  explicit DecodeUtf16(Src src) : src_(src) {}

  Option<Result<u32, DecodeUtf16Error>> next() {
    u16 u;
    if (has_buf_) {
      u = buf_;
      has_buf_ = false;
    } else {
      Option<u16> n = src_.next();
      if (n.is_none()) return None;
      u = *n;
    }
    if (u < 0xD800 || u > 0xDFFF) return Option<Result<u32, DecodeUtf16Error>>(Ok(u32(u)));
    if (u >= 0xDC00) return Option<Result<u32, DecodeUtf16Error>>(Err(DecodeUtf16Error{u}));
    Option<u16> n = src_.next();
    if (n.is_none()) return Option<Result<u32, DecodeUtf16Error>>(Err(DecodeUtf16Error{u}));
    u16 u2 = *n;
    if (u2 < 0xDC00 || u2 > 0xDFFF) {
      buf_ = u2;  // decoded on its own next time
      has_buf_ = true;
      return Option<Result<u32, DecodeUtf16Error>>(Err(DecodeUtf16Error{u}));
    }
    u32 c = 0x10000 + ((u32(u & 0x3FF) << 10) | u32(u2 & 0x3FF));
    return Option<Result<u32, DecodeUtf16Error>>(Ok(c));
  }

 private:
  Src src_;
  u16 buf_ = 0;  // a unit read ahead that was not a low surrogate
  bool has_buf_ = false;
};

}  // namespace quon::core::char_::decode
