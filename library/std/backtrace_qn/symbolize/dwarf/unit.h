// The low-level readers of debugging information: unit headers (versions 2 to 5, 32- and
// 64-bit offsets), abbreviation tables, and attribute values of every form current
// compilers emit, over the raw sections of one file. Pure and bounds-checked: every read
// goes through a reader bounded by its section, and a malformed value only fails.
//
//   UnitHeader h;  if (parse_unit_header(info, offset, false, h)) ...h.next...;
//   Abbrevs a;     if (a.parse(abbrev_section, h.abbrev_offset)) ...a.get(code)...;
//   AttrValue v;   if (read_attr(reader, h, form, implicit, v)) ...;
#pragma once

#include "alloc/vec.h"
#include "core/internal/byte_reader.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

using core::internal::byte_reader::ByteReader;

// The sections of one file a context reads; an absent section is empty.
struct Sections {
  Slice<const u8> abbrev{nullptr, 0}, addr{nullptr, 0}, aranges{nullptr, 0}, info{nullptr, 0},
      line{nullptr, 0}, line_str{nullptr, 0}, ranges{nullptr, 0}, rnglists{nullptr, 0},
      str{nullptr, 0}, str_offsets{nullptr, 0};
};

// A reader bounded by `section`, starting at `offset` (past the end: an overrun reader).
// An absent section (null pointer) still gives a bounded, empty reader: a null end would
// mean unbounded.
// The sections of a DWARF package (split units of many objects, found by their unit id
// through the unit index); an absent section is empty.
struct Package {
  Slice<const u8> info{nullptr, 0}, abbrev{nullptr, 0}, line{nullptr, 0}, str{nullptr, 0},
      str_offsets{nullptr, 0}, rnglists{nullptr, 0}, cu_index{nullptr, 0};
};

// Where one unit's parts lie in a package's sections (offsets and sizes by section kind;
// a kind the index does not list has size 0).
struct Contribution {
  u32 offset[9];
  u32 size[9];
};

// Looks `dwo_id` up in a unit index (version 2 or 5).
bool find_contribution(Slice<const u8> index, u64 dwo_id, Contribution& out);

inline ByteReader reader_at(Slice<const u8> section, u64 offset) {
  static constexpr u8 EMPTY[1] = {0};
  const u8* base = section.ptr != nullptr ? section.ptr : EMPTY;
  if (offset > section.len) return ByteReader{base + section.len, base + section.len, true};
  return ByteReader{base + usize(offset), base + section.len};
}

struct UnitHeader {
  u64 offset;       // of the header in its section
  u64 next;         // one past the unit
  u64 dies;         // of the first entry
  u64 abbrev_offset;
  u64 dwo_id;
  u16 version;
  u8 unit_type;
  u8 addr_size;
  bool is64;
};

// The unit header at `offset`; `is_types` for the version-4 type-unit section.
bool parse_unit_header(Slice<const u8> info, u64 offset, bool is_types, UnitHeader& out);

struct AttrSpec {
  u16 name;
  u16 form;
  i64 implicit;
};

struct Abbrev {
  u64 code;
  u32 first;  // index of the first attribute in the table's specs
  u32 count;
  u16 tag;
  bool children;
};

class Abbrevs {
 public:
  bool parse(Slice<const u8> section, u64 offset);
  const Abbrev* get(u64 code) const;
  const AttrSpec* specs() const { return specs_.as_ptr(); }

 private:
  alloc::vec::Vec<Abbrev> list_;  // in code order when `dense_`
  alloc::vec::Vec<AttrSpec> specs_;
  bool dense_ = true;             // codes are 1, 2, 3, ...: index directly
};

enum class ValueKind : u8 { None, Unsigned, Signed, Address, AddrIndex, String, StrOffset,
                            LineStrOffset, StrIndex, SupStrOffset, UnitRef, InfoRef, SupRef,
                            SecOffset, RngIndex, Block, Flag };

struct AttrValue {
  ValueKind kind = ValueKind::None;
  u64 u = 0;
  Slice<const u8> bytes{nullptr, 0};  // String, Block
};

// Reads one value of `form`; false on a malformed or unknown form.
bool read_attr(ByteReader& r, const UnitHeader& h, u16 form, i64 implicit, AttrValue& out);

// The NUL-terminated string at `offset` of a string section.
Option<Slice<const u8>> string_at(Slice<const u8> section, u64 offset);

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
