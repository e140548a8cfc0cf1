// The Debug builders: the punctuation of structs, tuples, lists, sets and maps around
// entries the caller formats, compact on one line or, with the alternate flag ("{:#?}"),
// pretty with one entry per line, every nested line indented by four spaces.
//
// Compiled code receives a builder by value from `Formatter::debug_struct` and its
// siblings and calls its methods on the builder's address, so the records are binary
// interface (sizes and offsets checked below). Each method does nothing once a write has
// failed, and `finish` returns the recorded result. Entries are Debug trait objects
// (`DebugRef`: value pointer and a table whose slot after the header is `fmt`). Pretty
// entries are written through a `PadAdapter`, a sink that indents after every newline;
// nested values get a formatter with the caller's options, so they are pretty too.
//
//   DebugStruct s = f->debug_struct("Foo"_s);
//   s.field("a"_s, a)->field("b"_s, b);
//   return s.finish();                          // Foo { a: 1, b: "x" }
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt::builders {

// The indenting sink of pretty output. It lives on the stack of one builder call; the
// on_newline flag it points at is fresh per entry (a map's key and value share one).
class PadAdapter {
 public:
  WriteRef inner;
  bool* on_newline;

  // A formatter that writes through `*slot` (made here over fmt's sink and on_newline)
  // with a copy of fmt's flag word, width and precision.
  static Formatter wrap(Formatter* fmt, PadAdapter* slot, bool* on_newline);

  Result write_str(Str s);
  Result write_char(u32 c);
};
static_assert(sizeof(PadAdapter) == 12);
static_assert(::std::is_trivially_copyable_v<PadAdapter>);

struct QUON_EXPORT DebugStruct {
  Formatter* fmt;
  Result result;
  bool has_fields;

  DebugStruct* field(Str name, DebugRef value);
  Result finish();
  // Marks fields left out: "Foo { a: 1, .. }".
  Result finish_non_exhaustive();
};
static_assert(sizeof(DebugStruct) == 8);
static_assert(offsetof(DebugStruct, fmt) == 0 && offsetof(DebugStruct, result) == 4 &&
              offsetof(DebugStruct, has_fields) == 5);

struct QUON_EXPORT DebugTuple {
  u32 fields;
  Formatter* fmt;
  Result result;
  bool empty_name;

  DebugTuple* field(DebugRef value);
  // A one-field tuple with an empty name ends "(5,)", telling it from a parenthesis.
  Result finish();
  Result finish_non_exhaustive();
};
static_assert(sizeof(DebugTuple) == 12);
static_assert(offsetof(DebugTuple, fields) == 0 && offsetof(DebugTuple, fmt) == 4 &&
              offsetof(DebugTuple, result) == 8 && offsetof(DebugTuple, empty_name) == 9);

// What lists and sets share: the entries between their brackets.
struct QUON_EXPORT DebugInner {
  Formatter* fmt;
  Result result;
  bool has_fields;

  void entry(DebugRef value);
};

struct QUON_EXPORT DebugList {
  DebugInner inner;

  DebugList* entry(DebugRef value);
  DebugList* entries(Slice<const DebugRef> values);
  template <class It>
  DebugList* entries(It first, It last) {
    for (; first != last; ++first) entry(*first);
    return this;
  }
  Result finish();
  Result finish_non_exhaustive();
};
static_assert(sizeof(DebugList) == 8);
static_assert(offsetof(DebugList, inner) == 0 && offsetof(DebugInner, fmt) == 0 &&
              offsetof(DebugInner, result) == 4 && offsetof(DebugInner, has_fields) == 5);

struct QUON_EXPORT DebugSet {
  DebugInner inner;

  DebugSet* entry(DebugRef value);
  DebugSet* entries(Slice<const DebugRef> values);
  Result finish();
  Result finish_non_exhaustive();
};
static_assert(sizeof(DebugSet) == 8);

// Keys and values alternate; a key without its value (or a value without a key) is a
// broken protocol and panics while nothing has failed yet.
struct QUON_EXPORT DebugMap {
  Formatter* fmt;
  Result result;
  bool has_fields;
  bool has_key;
  bool on_newline;  // the pad adapter state a pretty key hands to its value

  DebugMap* key(DebugRef key);
  DebugMap* value(DebugRef value);
  DebugMap* entry(DebugRef key, DebugRef value);
  Result finish();
  Result finish_non_exhaustive();
};
static_assert(sizeof(DebugMap) == 8);
static_assert(offsetof(DebugMap, fmt) == 0 && offsetof(DebugMap, result) == 4 &&
              offsetof(DebugMap, has_fields) == 5 && offsetof(DebugMap, has_key) == 6 &&
              offsetof(DebugMap, on_newline) == 7);

// The indenting sink's table (write_fmt runs the engine on the adapter itself). Internal:
// compiled code reaches the adapter only through the builders.
extern const WriteVTable PAD_ADAPTER_WRITE_VTABLE;

}  // namespace quon::core::fmt::builders

namespace quon::core::fmt {

// The table that formats a T with `Fmt`, one constant per pair, and an entry over a value
// (borrowed: the value must outlive the builder call):
//   s.field("len"_s, debug_ref<num::debug_usize>(&len));
template <class T, Result (*Fmt)(const void*, Formatter*)>
inline constexpr FmtVTable FMT_VTABLE_OF{dynamic::header_of<T>(), Fmt};
template <Result (*Fmt)(const void*, Formatter*), class T>
DebugRef debug_ref(const T* value) {
  return DebugRef{const_cast<T*>(value), &FMT_VTABLE_OF<T, Fmt>};
}

// Debug of a byte slice (`Slice<const u8>`): a list of the bytes in decimal, "[97, 0, 98]".
QUON_EXPORT Result debug_u8_slice(const void* s /* Slice<const u8>* */, Formatter* f);

using builders::DebugList;
using builders::DebugMap;
using builders::DebugSet;
using builders::DebugStruct;
using builders::DebugTuple;
using builders::PadAdapter;
}  // namespace quon::core::fmt
