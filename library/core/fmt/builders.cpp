// The Debug builders and the indenting sink. Every operation goes through `step`: nothing
// happens once the recorded result is a failure, and the first failed write of a step
// becomes the recorded result.
#include "core/fmt/builders.h"

#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::fmt::builders {

namespace {

constexpr Str INDENT = Str::lit("    ");

// The panics of a broken map protocol, at the places the messages are known by.
constexpr Str BUILDERS_FILE = Str::lit("library/core/src/fmt/builders");
constexpr Location KEY_PENDING_AT{BUILDERS_FILE, 985, 13};
constexpr Location VALUE_WITHOUT_KEY_AT{BUILDERS_FILE, 1061, 13};
constexpr Location FINISH_NON_EXHAUSTIVE_PARTIAL_AT{BUILDERS_FILE, 1152, 13};
constexpr Location FINISH_PARTIAL_AT{BUILDERS_FILE, 1201, 13};
constexpr Str KEY_PENDING =
    Str::lit("attempted to begin a new map entry without completing the previous one");
constexpr Str VALUE_WITHOUT_KEY = Str::lit("attempted to format a map value before its key");
// Shared by finish and finish_non_exhaustive; the location passed with it tells which of them was
// called.
constexpr Str PARTIAL_ENTRY = Str::lit("attempted to finish a map with a partial entry");

// Pretty layout is the alternate flag. PadAdapter::wrap copies the options, so nested values
// follow the same choice.
inline bool pretty(const Formatter* f) { return f->alternate(); }

inline Result fmt_value(DebugRef v, Formatter* f) { return v.vtable->fmt(v.data, f); }

// Position of the first '\n' in s, or s.len. From 8 bytes on, aligned words are tested
// four bytes at a time: a byte of w equal to '\n' is a zero byte of w ^ 0x0A0A0A0A, and
// (x - 0x01010101) & ~x & 0x80808080 is non-zero exactly when x has a zero byte.
usize find_newline(Str s) {
  const u8* p = s.bytes();
  usize n = s.len;
  usize i = 0;
  if (n >= 8) {
    // Takes at most three steps to reach a 4-byte boundary. Since n is at least 8 here, p[i] stays
    // in range without a test.
    while ((reinterpret_cast<usize>(p + i) & 3) != 0) {
      if (p[i] == '\n') return i;
      ++i;
    }
    for (; i + 4 <= n; i += 4) {
      u32 w;
      // Copying through memcpy reads four bytes as a word without breaking the aliasing rules.
      __builtin_memcpy(&w, p + i, 4);
      u32 x = w ^ 0x0A0A0A0Au;
      // This tells only that some byte of the word is a newline, so i stays at the start of the
      // word and the byte loop finds which one. For the bytes a \n b c, w is 0x63620A61, x is
      // 0x6968006B and the masked result is 0x00008000.
      if (((x - 0x01010101u) & ~x & 0x80808080u) != 0) break;
    }
  }
  // Covers the word that stopped the loop above, the tail of fewer than four bytes, and the whole
  // text when it is shorter than 8.
  for (; i < n; ++i)
    if (p[i] == '\n') return i;
  return n;
}

Result pad_write_str(void* self, const char* data, usize len) {
  return static_cast<PadAdapter*>(self)->write_str(Str{data, len});
}
Result pad_write_char(void* self, u32 c) { return static_cast<PadAdapter*>(self)->write_char(c); }
Result pad_write_fmt(void* self, const Arguments* args) {
  // The adapter itself is the sink here, so the rendered text comes back through this table and is
  // indented like any other.
  return write(self, &PAD_ADAPTER_WRITE_VTABLE, args);
}

// Writes the text through a fresh pad adapter over f.
Result write_padded(Formatter* f, Str text) {
  PadAdapter slot;
  // Starts as true because the callers use this only after an entry, whose ",\n" has just ended a
  // line.
  bool on_newline = true;
  Formatter w = PadAdapter::wrap(f, &slot, &on_newline);
  return w.write_str(text);
}

// One pretty entry: the value (after an optional "name: ") and ",\n", indented.
Result pretty_entry(Formatter* f, const Str* name, DebugRef value, bool* on_newline) {
  PadAdapter slot;
  // The value is formatted into w, not f. A nested builder wraps w again, so each level of nesting
  // adds its own four spaces.
  Formatter w = PadAdapter::wrap(f, &slot, on_newline);
  if (name != nullptr) {
    if (w.write_str(*name) != Result::Ok) return Result::Err;
    if (w.write_str(Str::lit(": ")) != Result::Ok) return Result::Err;
  }
  if (fmt_value(value, &w) != Result::Ok) return Result::Err;
  // Written through w so that the comma lands right after the value's last character, even when
  // the value took several lines. The newline leaves the flag true.
  return w.write_str(Str::lit(",\n"));
}

}  // namespace

// The pad functions cast the data pointer to PadAdapter, so a WriteRef with this table must point
// to one.
constinit const WriteVTable PAD_ADAPTER_WRITE_VTABLE{
    dynamic::header_of<PadAdapter>(), &pad_write_str, &pad_write_char, &pad_write_fmt};

// ---- PadAdapter -------------------------------------------------------------------------

Formatter PadAdapter::wrap(Formatter* fmt, PadAdapter* slot, bool* on_newline) {
  // Takes over the sink of fmt, not fmt itself. The returned formatter refers to the slot and the
  // slot to the flag, both by address, so the caller must keep both alive as long as it writes.
  slot->inner = fmt->out;
  slot->on_newline = on_newline;
  return Formatter(WriteRef{slot, &PAD_ADAPTER_WRITE_VTABLE}, fmt->options);
}

Result PadAdapter::write_str(Str s) {
  // Pieces end after each newline; every piece that starts a line is indented first.
  while (s.len != 0) {
    // With the flag true, "a\nb" is written as indent, "a\n", indent, "b", and leaves the flag
    // false, so a following write continues the line. A blank line is indented too, because its
    // newline is a piece of its own.
    usize nl = find_newline(s);
    usize piece = nl < s.len ? nl + 1 : s.len;
    if (*on_newline && inner.vtable->write_str(inner.data, INDENT.ptr, INDENT.len) != Result::Ok)
      return Result::Err;
    *on_newline = nl < s.len;
    if (inner.vtable->write_str(inner.data, s.ptr, piece) != Result::Ok) return Result::Err;
    s = Str{s.ptr + piece, s.len - piece};
  }
  return Result::Ok;
}

Result PadAdapter::write_char(u32 c) {
  // Uses the same flag as write_str, so text and single characters can be mixed within one line.
  if (*on_newline && inner.vtable->write_str(inner.data, INDENT.ptr, INDENT.len) != Result::Ok)
    return Result::Err;
  *on_newline = c == '\n';
  return inner.vtable->write_char(inner.data, c);
}

// ---- DebugStruct ------------------------------------------------------------------------

DebugStruct* DebugStruct::field(Str name, DebugRef value) {
  if (result == Result::Ok) {
    if (pretty(fmt)) {
      // A fresh flag for each field is enough: either the opening " {\n" or the previous field's
      // ",\n" has just ended a line.
      bool on_newline = true;
      if (!has_fields && fmt->write_str(Str::lit(" {\n")) != Result::Ok)
        result = Result::Err;
      else
        result = pretty_entry(fmt, &name, value, &on_newline);
    } else {
      // The opening brace is put off until the first field, so a struct without fields prints as
      // its name alone. Two fields give "P { x: 1, y: 2 }".
      Str prefix = has_fields ? Str::lit(", ") : Str::lit(" { ");
      if (fmt->write_str(prefix) != Result::Ok || fmt->write_str(name) != Result::Ok ||
          fmt->write_str(Str::lit(": ")) != Result::Ok || fmt_value(value, fmt) != Result::Ok)
        result = Result::Err;
    }
  }
  // Set even after a failure, which does no harm because the recorded result stops all further
  // output.
  has_fields = true;
  return this;
}

Result DebugStruct::finish() {
  // With no fields there is no brace to close. The pretty form needs no space before the brace,
  // since the last field ended its line.
  if (result == Result::Ok && has_fields)
    result = fmt->write_str(pretty(fmt) ? Str::lit("}") : Str::lit(" }"));
  return result;
}

Result DebugStruct::finish_non_exhaustive() {
  if (result != Result::Ok) return result;
  if (!has_fields) {
    // No field has opened the brace, so this text brings both.
    result = fmt->write_str(Str::lit(" { .. }"));
  } else if (pretty(fmt)) {
    // Only the ".." line goes through a pad adapter. The closing brace is written to fmt directly
    // and so stands at the level of the name.
    result = write_padded(fmt, Str::lit("..\n"));
    if (result == Result::Ok) result = fmt->write_str(Str::lit("}"));
  } else {
    result = fmt->write_str(Str::lit(", .. }"));
  }
  return result;
}

// ---- DebugTuple -------------------------------------------------------------------------

DebugTuple* DebugTuple::field(DebugRef value) {
  if (result == Result::Ok) {
    if (pretty(fmt)) {
      bool on_newline = true;
      if (fields == 0 && fmt->write_str(Str::lit("(\n")) != Result::Ok)
        result = Result::Err;
      else
        result = pretty_entry(fmt, nullptr, value, &on_newline);
    } else {
      // As with structs, the parenthesis waits for the first field, so an empty tuple prints only
      // its name.
      Str prefix = fields == 0 ? Str::lit("(") : Str::lit(", ");
      if (fmt->write_str(prefix) != Result::Ok || fmt_value(value, fmt) != Result::Ok)
        result = Result::Err;
    }
  }
  // A count and not a flag, because finish must tell one field from several.
  ++fields;
  return this;
}

Result DebugTuple::finish() {
  if (result == Result::Ok && fields > 0) {
    // A nameless tuple of one prints as "(1,)", which sets it apart from a value in parentheses.
    // The comma is written by the last operand, so it appears only when the other three conditions
    // hold; the pretty form already has one from pretty_entry.
    if (fields == 1 && empty_name && !pretty(fmt) && fmt->write_str(Str::lit(",")) != Result::Ok)
      result = Result::Err;
    else
      result = fmt->write_str(Str::lit(")"));
  }
  return result;
}

Result DebugTuple::finish_non_exhaustive() {
  if (result != Result::Ok) return result;
  if (fields == 0) {
    // The opening parenthesis is still missing when there were no fields.
    result = fmt->write_str(Str::lit("(..)"));
  } else if (pretty(fmt)) {
    result = write_padded(fmt, Str::lit("..\n"));
    if (result == Result::Ok) result = fmt->write_str(Str::lit(")"));
  } else {
    result = fmt->write_str(Str::lit(", ..)"));
  }
  return result;
}

// ---- lists and sets ---------------------------------------------------------------------

void DebugInner::entry(DebugRef value) {
  if (result == Result::Ok) {
    if (pretty(fmt)) {
      bool on_newline = true;
      // debug_list and debug_set have already written the opening bracket, so the first entry adds
      // only the line break.
      if (!has_fields && fmt->write_str(Str::lit("\n")) != Result::Ok)
        result = Result::Err;
      else
        result = pretty_entry(fmt, nullptr, value, &on_newline);
    } else {
      // The separator goes before each entry but the first, so the closing bracket follows the
      // last value directly, as in "[1, 2]".
      if (has_fields && fmt->write_str(Str::lit(", ")) != Result::Ok)
        result = Result::Err;
      else
        result = fmt_value(value, fmt);
    }
  }
  has_fields = true;
}

namespace {
// "..]" / "..}" with no entries, ", ..]" after them, or an indented ".." line when pretty.
Result inner_finish_non_exhaustive(DebugInner* d, Str close) {
  if (d->result != Result::Ok) return d->result;
  Result r;
  if (!d->has_fields) {
    r = d->fmt->write_str(Str::lit(".."));
  } else if (pretty(d->fmt)) {
    r = write_padded(d->fmt, Str::lit("..\n"));
  } else {
    r = d->fmt->write_str(Str::lit(", .."));
  }
  // No pretty case is needed: the ".." line ended with a newline, so the bracket starts a line at
  // the outer level.
  if (r == Result::Ok) r = d->fmt->write_str(close);
  d->result = r;
  return r;
}
// One form serves both layouts. A pretty entry has ended its line, and with no entries the bracket
// closes at once, giving "[]" or "{}".
Result inner_finish(DebugInner* d, Str close) {
  if (d->result == Result::Ok) d->result = d->fmt->write_str(close);
  return d->result;
}
}  // namespace

DebugList* DebugList::entry(DebugRef value) {
  inner.entry(value);
  return this;
}
DebugList* DebugList::entries(Slice<const DebugRef> values) {
  // The loop does not stop on a failure; the remaining entries then write nothing.
  for (const DebugRef& v : values) inner.entry(v);
  return this;
}
Result DebugList::finish() { return inner_finish(&inner, Str::lit("]")); }
Result DebugList::finish_non_exhaustive() {
  return inner_finish_non_exhaustive(&inner, Str::lit("]"));
}

DebugSet* DebugSet::entry(DebugRef value) {
  inner.entry(value);
  return this;
}
DebugSet* DebugSet::entries(Slice<const DebugRef> values) {
  // As for lists, entries after a failed write are skipped inside entry.
  for (const DebugRef& v : values) inner.entry(v);
  return this;
}
Result DebugSet::finish() { return inner_finish(&inner, Str::lit("}")); }
Result DebugSet::finish_non_exhaustive() {
  return inner_finish_non_exhaustive(&inner, Str::lit("}"));
}

// ---- DebugMap ---------------------------------------------------------------------------

DebugMap* DebugMap::key(DebugRef k) {
  // The result is tested before the protocol. A value that fails to format leaves has_key set, and
  // without this order the next key would panic instead of passing the failure on.
  if (result != Result::Ok) return this;
  if (has_key) panicking::panic(KEY_PENDING, &KEY_PENDING_AT);
  Result r;
  if (pretty(fmt)) {
    // debug_map wrote the "{", so the first key adds the line break. Later keys find the line
    // already ended by the ",\n" of the value before.
    r = has_fields ? Result::Ok : fmt->write_str(Str::lit("\n"));
    if (r == Result::Ok) {
      // The key starts a line; its value continues on it through the same flag.
      on_newline = true;
      PadAdapter slot;
      Formatter w = PadAdapter::wrap(fmt, &slot, &on_newline);
      r = fmt_value(k, &w);
      if (r == Result::Ok) r = w.write_str(Str::lit(": "));
    }
  } else {
    r = has_fields ? fmt->write_str(Str::lit(", ")) : Result::Ok;
    if (r == Result::Ok) r = fmt_value(k, fmt);
    if (r == Result::Ok) r = fmt->write_str(Str::lit(": "));
  }
  result = r;
  // Set only once the key and its ": " are out; value and the two finish functions rely on it.
  if (r == Result::Ok) has_key = true;
  return this;
}

DebugMap* DebugMap::value(DebugRef v) {
  if (result == Result::Ok) {
    // Reached only while the result is good, so a key lost to a failed write does not cause this
    // panic.
    if (!has_key) panicking::panic(VALUE_WITHOUT_KEY, &VALUE_WITHOUT_KEY_AT);
    Result r;
    if (pretty(fmt)) {
      PadAdapter slot;
      // The adapter is new but the flag is the member that key left behind. After "k: " it is
      // false, so the value continues the line; a fresh flag set to true would put four spaces
      // between them.
      Formatter w = PadAdapter::wrap(fmt, &slot, &on_newline);
      r = fmt_value(v, &w);
      if (r == Result::Ok) r = w.write_str(Str::lit(",\n"));
    } else {
      r = fmt_value(v, fmt);
    }
    result = r;
    // Completes the pair, which allows the next key or a finish.
    if (r == Result::Ok) has_key = false;
  }
  has_fields = true;
  return this;
}

// If the key fails, value sees the failed result and writes nothing.
DebugMap* DebugMap::entry(DebugRef k, DebugRef v) { return key(k)->value(v); }

Result DebugMap::finish() {
  if (result != Result::Ok) return result;
  // A key still waiting for its value is a caller's mistake and panics, but only if no write has
  // failed; a failure is returned above.
  if (has_key) panicking::panic(PARTIAL_ENTRY, &FINISH_PARTIAL_AT);
  result = fmt->write_str(Str::lit("}"));
  return result;
}

Result DebugMap::finish_non_exhaustive() {
  if (result != Result::Ok) return result;
  // Tested before anything is written, so the ".." never follows a dangling key.
  if (has_key) panicking::panic(PARTIAL_ENTRY, &FINISH_NON_EXHAUSTIVE_PARTIAL_AT);
  Result r;
  if (!has_fields) {
    // The brace is already open, so an empty map comes out as "{..}".
    r = fmt->write_str(Str::lit(".."));
  } else if (pretty(fmt)) {
    r = write_padded(fmt, Str::lit("..\n"));
  } else {
    r = fmt->write_str(Str::lit(", .."));
  }
  if (r == Result::Ok) r = fmt->write_str(Str::lit("}"));
  result = r;
  return r;
}

}  // namespace quon::core::fmt::builders

// ---- constructors and shortcuts on the Formatter -----------------------------------------

namespace quon::core::fmt {

namespace {
// The unequal lengths of debug_struct_fields_finish.
constexpr Location FIELDS_FINISH_AT{Str::lit("library/core/src/fmt/mod"), 2359, 9};
}  // namespace

// The name is written at once and the outcome becomes the builder's first result, so a failure
// here silences all later calls.
builders::DebugStruct Formatter::debug_struct(Str name) {
  return builders::DebugStruct{this, write_str(name), false};
}
builders::DebugTuple Formatter::debug_tuple(Str name) {
  // Whether the name is empty is recorded now, because finish needs it for the comma of a
  // one-element tuple.
  return builders::DebugTuple{0, this, write_str(name), name.len == 0};
}
builders::DebugList Formatter::debug_list() {
  // The bracket is written here, not at the first entry as for structs and tuples, so an empty
  // list still shows its brackets.
  return builders::DebugList{builders::DebugInner{this, write_str(Str::lit("[")), false}};
}
builders::DebugSet Formatter::debug_set() {
  return builders::DebugSet{builders::DebugInner{this, write_str(Str::lit("{")), false}};
}
builders::DebugMap Formatter::debug_map() {
  return builders::DebugMap{this, write_str(Str::lit("{")), false, false, true};
}

namespace {
// Both arrays must hold at least n elements. There is no early exit on failure: field then does
// nothing and finish returns the recorded error.
Result struct_fields(Formatter* f, Str name, const Str* names, const DebugRef* values, usize n) {
  builders::DebugStruct b = f->debug_struct(name);
  for (usize i = 0; i < n; ++i) b.field(names[i], values[i]);
  return b.finish();
}
// With n of 0 only the name is written, since finish closes a parenthesis only after a field.
Result tuple_fields(Formatter* f, Str name, const DebugRef* values, usize n) {
  builders::DebugTuple b = f->debug_tuple(name);
  for (usize i = 0; i < n; ++i) b.field(values[i]);
  return b.finish();
}
}  // namespace

Result Formatter::debug_struct_field1_finish(Str name, Str n1, DebugRef v1) {
  // The single name and value serve as arrays of one; as parameters they live until the call
  // returns.
  return struct_fields(this, name, &n1, &v1, 1);
}
Result Formatter::debug_struct_field2_finish(Str name, Str n1, DebugRef v1, Str n2, DebugRef v2) {
  const Str names[] = {n1, n2};
  const DebugRef values[] = {v1, v2};
  // The count must match the two local arrays, as struct_fields gets bare pointers.
  return struct_fields(this, name, names, values, 2);
}
Result Formatter::debug_struct_field3_finish(Str name, Str n1, DebugRef v1, Str n2, DebugRef v2,
                                             Str n3, DebugRef v3) {
  const Str names[] = {n1, n2, n3};
  const DebugRef values[] = {v1, v2, v3};
  return struct_fields(this, name, names, values, 3);
}
Result Formatter::debug_struct_field4_finish(Str name, Str n1, DebugRef v1, Str n2, DebugRef v2,
                                             Str n3, DebugRef v3, Str n4, DebugRef v4) {
  const Str names[] = {n1, n2, n3, n4};
  const DebugRef values[] = {v1, v2, v3, v4};
  return struct_fields(this, name, names, values, 4);
}
Result Formatter::debug_struct_field5_finish(Str name, Str n1, DebugRef v1, Str n2, DebugRef v2,
                                             Str n3, DebugRef v3, Str n4, DebugRef v4, Str n5,
                                             DebugRef v5) {
  const Str names[] = {n1, n2, n3, n4, n5};
  const DebugRef values[] = {v1, v2, v3, v4, v5};
  return struct_fields(this, name, names, values, 5);
}
Result Formatter::debug_struct_fields_finish(Str name, Slice<const Str> names,
                                             Slice<const DebugRef> values) {
  // struct_fields takes one count for both arrays, so with fewer values than names it would read
  // past the end of values.
  if (names.len != values.len)
    panicking::assert_failed<usize, usize, num::debug_usize, num::debug_usize>(
        panicking::AssertKind::Eq, names.len, values.len, nullptr, &FIELDS_FINISH_AT);
  return struct_fields(this, name, names.ptr, values.ptr, names.len);
}

Result Formatter::debug_tuple_field1_finish(Str name, DebugRef v1) {
  return tuple_fields(this, name, &v1, 1);
}
Result Formatter::debug_tuple_field2_finish(Str name, DebugRef v1, DebugRef v2) {
  const DebugRef values[] = {v1, v2};
  return tuple_fields(this, name, values, 2);
}
Result Formatter::debug_tuple_field3_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3) {
  const DebugRef values[] = {v1, v2, v3};
  return tuple_fields(this, name, values, 3);
}
Result Formatter::debug_tuple_field4_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3,
                                            DebugRef v4) {
  const DebugRef values[] = {v1, v2, v3, v4};
  return tuple_fields(this, name, values, 4);
}
Result Formatter::debug_tuple_field5_finish(Str name, DebugRef v1, DebugRef v2, DebugRef v3,
                                            DebugRef v4, DebugRef v5) {
  const DebugRef values[] = {v1, v2, v3, v4, v5};
  return tuple_fields(this, name, values, 5);
}
Result Formatter::debug_tuple_fields_finish(Str name, Slice<const DebugRef> values) {
  // Needs no length check like the one for structs, because pointer and count come from the same
  // slice.
  return tuple_fields(this, name, values.ptr, values.len);
}

}  // namespace quon::core::fmt

namespace quon::core::fmt {

Result debug_u8_slice(const void* s, Formatter* f) {
  // s is the address of a slice, not of the bytes themselves.
  const Slice<const u8>* bytes = static_cast<const Slice<const u8>*>(s);
  DebugList list = f->debug_list();
  // Each byte is handed over by address and formatted as a number with the options of f. The bytes
  // 1 and 2 give "[1, 2]", or one indented line each in the pretty form.
  for (usize i = 0; i < bytes->len; ++i) list.entry(debug_ref<num::debug_u8>(bytes->ptr + i));
  return list.finish();
}

}  // namespace quon::core::fmt
