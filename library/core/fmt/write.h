// Building `core::fmt::Write` dispatch tables for C++ sinks, and the sinks the formatting
// core itself provides (the `Formatter` as a sink, and forwarding through a reference).
//
// A C++ sink is any type with `Result write_str(Str)`. It may also define
// `Result write_char(u32)` and `Result write_fmt(const Arguments*)`; missing ones get the
// shared defaults (UTF-8 encode then write_str; run the engine on the sink itself). The
// table is a constant of the sink type, so a sink costs one static table and no state.
//
//   struct Buf { Result write_str(Str s); };
//   Buf b;  core::fmt::write(core::fmt::as_write(b), &args);
#pragma once

#include <type_traits>

#include "core/char/methods.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt {

namespace detail {

template <class W>
concept HasWriteChar = requires(W& w, u32 c) {
  { w.write_char(c) } -> ::std::same_as<Result>;
};
template <class W>
concept HasWriteFmt = requires(W& w, const Arguments* a) {
  { w.write_fmt(a) } -> ::std::same_as<Result>;
};

template <class W>
struct SinkTable {
  static Result write_str(void* self, const char* data, usize len) {
    return static_cast<W*>(self)->write_str(Str{data, len});
  }
  static Result write_char(void* self, u32 c) {
    if constexpr (HasWriteChar<W>) {
      return static_cast<W*>(self)->write_char(c);
    } else {
      // ASCII (the quotes and separators the library writes) needs no encoder call.
      if (c < 0x80) {
        char b = char(c);
        return static_cast<W*>(self)->write_str(Str{&b, 1});
      }
      u8 buf[4];
      usize n = char_::methods::encode_utf8_raw_unchecked(c, buf);
      return static_cast<W*>(self)->write_str(Str{reinterpret_cast<const char*>(buf), n});
    }
  }
  static Result write_fmt(void* self, const Arguments* args);
  static constexpr WriteVTable TABLE{dynamic::header_of<W>(), &write_str, &write_char,
                                     &write_fmt};
};

template <class W>
Result SinkTable<W>::write_fmt(void* self, const Arguments* args) {
  if constexpr (HasWriteFmt<W>) {
    return static_cast<W*>(self)->write_fmt(args);
  } else {
    return write(self, &TABLE, args);
  }
}

}  // namespace detail

// The dispatch table of sink type W.
template <class W>
constexpr const WriteVTable* write_vtable_of() {
  return &detail::SinkTable<W>::TABLE;
}

// A dynamic sink reference to w (borrowed; w must outlive its uses).
template <class W>
WriteRef as_write(W& w) {
  return WriteRef{&w, write_vtable_of<W>()};
}

// The sink `&mut W` for a dynamic sink: data points at a WriteRef, and each operation is
// forwarded to it unchanged.
QUON_EXPORT extern const WriteVTable FORWARD_WRITE_VTABLE;
inline WriteRef by_ref(WriteRef* inner) { return WriteRef{inner, &FORWARD_WRITE_VTABLE}; }

// The `Formatter` as a sink: write_str and write_char go to its output sink unchanged
// (options ignored); write_fmt runs the engine on the output sink.
QUON_EXPORT extern const WriteVTable FORMATTER_WRITE_VTABLE;
inline WriteRef formatter_as_write(Formatter* f) { return WriteRef{f, &FORMATTER_WRITE_VTABLE}; }

}  // namespace quon::core::fmt
