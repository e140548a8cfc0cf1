// The `Formatter`, the `core::fmt::Write` sink interface, and the entry points of the
// formatting engine.
//
// A `Formatter` carries the options of one placeholder (a flag word, width, precision)
// together with the output sink, a dynamic reference to a `core::fmt::Write`. Every
// Display/Debug implementation in the library receives one and writes through it; the
// engine `write` builds it and walks an `Arguments`. Records and tables here are a
// binary interface with compiled code (sizes and offsets checked below).
//
//   Result my_display(const void* v, Formatter* f) { return f->pad("text"_s); }
//   u8 ok = write(sink, &args) == Result::Ok;
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::num::fmt {
struct Formatted;
}  // namespace quon::core::num::fmt

namespace quon::core::fmt {

namespace builders {
struct DebugStruct;
struct DebugTuple;
struct DebugList;
struct DebugSet;
struct DebugMap;
}  // namespace builders

// Table of a `core::fmt::Write` sink, in slot order.
struct WriteVTable {
  VTableHeader header;
  Result (*write_str)(void* self, const char* data, usize len);
  Result (*write_char)(void* self, u32 c);
  Result (*write_fmt)(void* self, const Arguments* args);
};
static_assert(sizeof(WriteVTable) == 24);
static_assert(offsetof(WriteVTable, write_str) == 12 && offsetof(WriteVTable, write_char) == 16 &&
              offsetof(WriteVTable, write_fmt) == 20);

using WriteRef = DynRef<WriteVTable>;

// Table of a value formatted through a trait object (for example the debug-printable
// error of `Result::unwrap` failures): the header, then the formatting function.
struct FmtVTable {
  VTableHeader header;
  Result (*fmt)(const void* self, Formatter* f);
};
static_assert(sizeof(FmtVTable) == 16);

// A value with its Debug (or other) formatting function: what the builders take.
using DebugRef = DynRef<FmtVTable>;

// The shared defaults of the sink interface: write_char encodes UTF-8 into a local buffer
// and calls write_str; write_fmt runs the engine on the sink itself. Tables for C++ sink
// types (filled with these defaults where the type has no own operation), the table of
// the `Formatter` as a sink and the forwarding table are in core/fmt/write.h.
QUON_EXPORT Result default_write_char(WriteRef sink, u32 c);
QUON_EXPORT Result default_write_fmt(WriteRef sink, const Arguments* args);

enum class Alignment : u8 { Left = 0, Right = 1, Center = 2, Unknown = 3 };

namespace flags {
inline constexpr u32 FILL_MASK = 0x1FFFFF;
inline constexpr u32 SIGN_PLUS = 1u << 21;
inline constexpr u32 SIGN_MINUS = 1u << 22;
inline constexpr u32 ALTERNATE = 1u << 23;
inline constexpr u32 SIGN_AWARE_ZERO_PAD = 1u << 24;
inline constexpr u32 DEBUG_LOWER_HEX = 1u << 25;
inline constexpr u32 DEBUG_UPPER_HEX = 1u << 26;
inline constexpr u32 WIDTH = 1u << 27;
inline constexpr u32 PRECISION = 1u << 28;
inline constexpr u32 ALIGN_SHIFT = 29;
inline constexpr u32 ALIGN_MASK = 3u << 29;
inline constexpr u32 ALWAYS_SET = 1u << 31;

// The fill and alignment fields of a flag word, and their values back.
constexpr u32 fill(u32 c) { return c & FILL_MASK; }
constexpr u32 align(Alignment a) { return u32(a) << ALIGN_SHIFT; }
constexpr Alignment alignment_of(u32 word) { return Alignment((word & ALIGN_MASK) >> ALIGN_SHIFT); }
// `word` with its fill and alignment replaced, every other flag kept.
constexpr u32 with_fill_and_align(u32 word, u32 c, Alignment a) {
  return (word & ~(FILL_MASK | ALIGN_MASK)) | fill(c) | align(a);
}

// Fill space, alignment not given, no flags.
inline constexpr u32 DEFAULT = ALWAYS_SET | align(Alignment::Unknown) | fill(' ');
static_assert(DEFAULT == 0xE0000020);
}  // namespace flags

struct FormattingOptions {
  u32 flags;
  u16 width;
  u16 precision;

  u32 get_fill() const { return flags & flags::FILL_MASK; }
};
static_assert(sizeof(FormattingOptions) == 8);

class Formatter {
 public:
  WriteRef out;
  FormattingOptions options;

  constexpr Formatter(WriteRef sink) : out(sink), options{flags::DEFAULT, 0, 0} {}
  constexpr Formatter(WriteRef sink, FormattingOptions o) : out(sink), options(o) {}

  // Writes s honouring width, precision, fill and alignment.
  QUON_EXPORT Result pad(Str s);
  // Writes an already rendered unsigned digit string with sign, optional prefix and padding.
  QUON_EXPORT Result pad_integral(bool is_nonnegative, Str prefix, Str digits);
  // Writes a number laid out as formatted parts, padded like an integer: with zero padding
  // the sign comes first and zeros follow it, whatever fill and alignment were given.
  QUON_EXPORT Result pad_formatted_parts(const ::quon::core::num::fmt::Formatted* formatted);
  // The sign and the parts of a formatted number, unpadded.
  QUON_EXPORT Result write_formatted_parts(const ::quon::core::num::fmt::Formatted* formatted);
  // Raw text to the sink; options are ignored.
  Result write_str(Str s) { return out.vtable->write_str(out.data, s.ptr, s.len); }
  Result write_char(u32 c) { return out.vtable->write_char(out.data, c); }
  // A nested record on the output sink; this formatter's options do not apply.
  QUON_EXPORT Result write_fmt(const Arguments* args);

  // The Debug builders (core/fmt/builders.h); each writes its opening text at once.
  QUON_EXPORT builders::DebugStruct debug_struct(Str name);
  QUON_EXPORT builders::DebugTuple debug_tuple(Str name);
  QUON_EXPORT builders::DebugList debug_list();
  QUON_EXPORT builders::DebugSet debug_set();
  QUON_EXPORT builders::DebugMap debug_map();
  // One call for what a constructor, the field calls and finish produce.
  QUON_EXPORT Result debug_struct_field1_finish(Str name, Str n1, DebugRef v1);
  QUON_EXPORT Result debug_struct_field2_finish(Str name, Str n1, DebugRef v1, Str n2,
                                                DebugRef v2);
  QUON_EXPORT Result debug_struct_field3_finish(Str name, Str n1, DebugRef v1, Str n2,
                                                DebugRef v2, Str n3, DebugRef v3);
  QUON_EXPORT Result debug_struct_field4_finish(Str name, Str n1, DebugRef v1, Str n2,
                                                DebugRef v2, Str n3, DebugRef v3, Str n4,
                                                DebugRef v4);
  QUON_EXPORT Result debug_struct_field5_finish(Str name, Str n1, DebugRef v1, Str n2,
                                                DebugRef v2, Str n3, DebugRef v3, Str n4,
                                                DebugRef v4, Str n5, DebugRef v5);
  // Names and values of equal length (unequal lengths fail an equality assertion).
  QUON_EXPORT Result debug_struct_fields_finish(Str name, Slice<const Str> names,
                                                Slice<const DebugRef> values);
  QUON_EXPORT Result debug_tuple_field1_finish(Str name, DebugRef v1);
  QUON_EXPORT Result debug_tuple_field2_finish(Str name, DebugRef v1, DebugRef v2);
  QUON_EXPORT Result debug_tuple_field3_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3);
  QUON_EXPORT Result debug_tuple_field4_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3,
                                               DebugRef v4);
  QUON_EXPORT Result debug_tuple_field5_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3,
                                               DebugRef v4, DebugRef v5);
  QUON_EXPORT Result debug_tuple_fields_finish(Str name, Slice<const DebugRef> values);

  u32 fill() const { return options.flags & flags::FILL_MASK; }
  bool sign_plus() const { return options.flags & flags::SIGN_PLUS; }
  bool sign_minus() const { return options.flags & flags::SIGN_MINUS; }
  bool alternate() const { return options.flags & flags::ALTERNATE; }
  bool sign_aware_zero_pad() const { return options.flags & flags::SIGN_AWARE_ZERO_PAD; }
  bool debug_lower_hex() const { return options.flags & flags::DEBUG_LOWER_HEX; }
  bool debug_upper_hex() const { return options.flags & flags::DEBUG_UPPER_HEX; }
  Option<Alignment> align() const {
    Alignment a = flags::alignment_of(options.flags);
    if (a == Alignment::Unknown) return None;
    return a;
  }
  Option<usize> width() const {
    if (!(options.flags & flags::WIDTH)) return None;
    return usize(options.width);
  }
  Option<usize> precision() const {
    if (!(options.flags & flags::PRECISION)) return None;
    return usize(options.precision);
  }
};
static_assert(sizeof(Formatter) == 16);
static_assert(offsetof(Formatter, out) == 0 && offsetof(Formatter, options) == 8);
static_assert(::std::is_trivially_copyable_v<Formatter>);

// Interprets an `Arguments` into a sink. Returns failure at the first refused write.
QUON_EXPORT Result write(void* sink_data, const WriteVTable* sink_vtable, const Arguments* args);
inline Result write(WriteRef sink, const Arguments* args) {
  return write(sink.data, sink.vtable, args);
}

// Display of the basic types (formatting functions suitable for FormatArgument).
QUON_EXPORT Result display_str(const void* s /* Str* */, Formatter* f);
QUON_EXPORT Result display_char(const void* c /* u32* */, Formatter* f);
QUON_EXPORT Result display_bool(const void* b /* bool* */, Formatter* f);
// Debug of text: quoted and escaped (the escape of `core::char::methods::escape_debug_ext`),
// written straight to the sink (width, precision and fill do not apply). A string escapes
// the double quote, a character the single quote; both escape grapheme extenders above
// U+02FF so that a combining mark stays visible. Runs that need no escape go out in one
// write each. Core code that has a `Str` or a character at hand calls `write_str_debug` /
// `write_char_debug`.
QUON_EXPORT Result debug_str(const void* s /* Str* */, Formatter* f);
QUON_EXPORT Result debug_char(const void* c /* u32* */, Formatter* f);
Result write_str_debug(Str s, Formatter* f);
Result write_char_debug(u32 c, Formatter* f);
// Debug of bool is its Display; Debug of the unit value pads "()".
QUON_EXPORT Result debug_bool(const void* b /* bool* */, Formatter* f);
QUON_EXPORT Result debug_unit(const void* u, Formatter* f);
QUON_EXPORT Result display_error(const void* e /* Error* */, Formatter* f);
QUON_EXPORT Result debug_error(const void* e /* Error* */, Formatter* f);
// Display and Debug of a nested record are the same: the record with its own options.
QUON_EXPORT Result display_arguments(const void* a /* Arguments* */, Formatter* f);
QUON_EXPORT Result debug_arguments(const void* a /* Arguments* */, Formatter* f);

}  // namespace quon::core::fmt
