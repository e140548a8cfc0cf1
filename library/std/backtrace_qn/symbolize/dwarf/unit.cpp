/*
 * Decodes the raw pieces the resolver is built on, with no state beyond the abbreviation tables. A
 * unit header gives the offset of its abbreviations and the address and offset widths; `Abbrevs`
 * turns each entry's code into a list of names and forms; `read_attr` then reads one value per
 * form, using those widths. Values that are offsets or indexes are returned unresolved, tagged
 * with a kind that tells the caller where to look them up, for example through `string_at`. For
 * split units, `find_contribution` gives the place of a unit's parts within a package.
 */
#include "std/backtrace_qn/symbolize/dwarf/unit.h"

#include "std/backtrace_qn/symbolize/dwarf/constants.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

using namespace constants;

bool parse_unit_header(Slice<const u8> info, u64 offset, bool is_types, UnitHeader& h) {
  ByteReader r = reader_at(info, offset);
  h = UnitHeader{};
  h.offset = offset;
  u64 length = r.read<u32>();
  h.is64 = false;
  if (length == 0xffffffff) {
    h.is64 = true;
    length = r.read<u64>();
  } else if (length >= 0xfffffff0) {
    // The values from 0xfffffff0 up to the escape value are reserved and are no lengths.
    return false;
  }
  if (r.overrun || length > r.remaining()) return false;
  // Offsets are from the section start: a 32-bit unit at 0 with length 0x40 ends at 0x44, as the
  // length does not count its own field. This is set before the version is checked, so after a
  // failure further down a caller still has the place of the next unit, while an unusable length
  // leaves it 0.
  h.next = u64(r.ptr - info.ptr) + length;
  ByteReader body{r.ptr, r.ptr + usize(length)};
  h.version = body.read<u16>();
  if (h.version < 2 || h.version > 5) return false;
  if (h.version == 5) {
    // Version 5 puts the unit type and address size before the abbreviation offset; earlier
    // versions have no type field and put the address size last.
    h.unit_type = body.read<u8>();
    h.addr_size = body.read<u8>();
    h.abbrev_offset = body.read_offset(h.is64);
    if (h.unit_type == DW_UT_skeleton || h.unit_type == DW_UT_split_compile) {
      h.dwo_id = body.read<u64>();
    } else if (h.unit_type == DW_UT_type || h.unit_type == DW_UT_split_type) {
      // A type unit has an 8-byte signature and a type offset here. Neither is kept, but both must
      // be passed for `dies` to land on the first entry.
      body.read<u64>();
      body.read_offset(h.is64);
    } else if (h.unit_type != DW_UT_compile && h.unit_type != DW_UT_partial) {
      return false;
    }
  } else {
    h.unit_type = is_types ? DW_UT_type : DW_UT_compile;
    h.abbrev_offset = body.read_offset(h.is64);
    h.addr_size = body.read<u8>();
    if (is_types) {
      body.read<u64>();
      body.read_offset(h.is64);
    }
  }
  if (body.overrun || (h.addr_size != 4 && h.addr_size != 8 && h.addr_size != 2)) return false;
  h.dies = u64(body.ptr - info.ptr);
  return true;
}

// Reads declarations until code 0. Attributes of all declarations share one flat vector, and each
// declaration stores an index into it, not a pointer, because the vector may move as it grows. A
// false return leaves the declarations completed so far in the table.
bool Abbrevs::parse(Slice<const u8> section, u64 offset) {
  ByteReader r = reader_at(section, offset);
  for (;;) {
    u64 code = r.read_uleb128();
    if (r.overrun) return false;
    if (code == 0) return true;
    Abbrev a{code, u32(specs_.len()), 0, 0, false};
    u64 tag = r.read_uleb128();
    // An oversized tag becomes 0 and the declaration is kept, so entries using it can still be
    // stepped over; an oversized name or form fails the table instead.
    a.tag = tag > 0xffff ? 0 : u16(tag);
    a.children = r.read<u8>() != 0;
    for (;;) {
      u64 name = r.read_uleb128();
      u64 form = r.read_uleb128();
      if (r.overrun) return false;
      if (name == 0 && form == 0) break;
      // This form keeps its value in the abbreviation, not in the entry, so it must be consumed
      // here and handed to `read_attr` later.
      i64 implicit = form == DW_FORM_implicit_const ? r.read_sleb128() : 0;
      if (name > 0xffff || form > 0xffff) return false;
      specs_.push(AttrSpec{u16(name), u16(form), implicit});
      ++a.count;
    }
    // Codes 1, 2, 3 keep the table dense. With 1, 2, 4 the third comparison is 4 against 3, and
    // `get` falls back to a linear scan for the whole table.
    if (code != list_.len() + 1) dense_ = false;
    list_.push(a);
  }
}

const Abbrev* Abbrevs::get(u64 code) const {
  // Code 0, which marks a null entry, gives null, as does a code past the end. The pointer
  // returned is into the table and lasts only while the table is unchanged.
  if (dense_) return code >= 1 && code <= list_.len() ? &list_[usize(code - 1)] : nullptr;
  for (const Abbrev& a : list_)
    if (a.code == code) return &a;
  return nullptr;
}

namespace {

// Yields a view into the section, not a copy. The length is compared with what remains before the
// slice is made, so a huge length cannot reach past the reader's end.
bool block(ByteReader& r, u64 len, AttrValue& out) {
  if (len > r.remaining()) return false;
  out.kind = ValueKind::Block;
  out.bytes = Slice<const u8>{r.ptr, usize(len)};
  r.skip(len);
  return true;
}

}  // namespace

bool read_attr(ByteReader& r, const UnitHeader& h, u16 form, i64 implicit, AttrValue& out) {
  // An indirect form names the real one in the data; a chain of them is bounded.
  for (int hops = 0; form == DW_FORM_indirect; ++hops) {
    u64 f = r.read_uleb128();
    // Up to four indirect steps are followed; a fifth fails the value.
    if (hops == 4 || f > 0xffff) return false;
    form = u16(f);
  }
  out = AttrValue{};
  switch (form) {
    case DW_FORM_addr: out.kind = ValueKind::Address; out.u = r.read_uint(h.addr_size); break;
    // The length argument is read before `block` runs, so `block` sees the reader already at the
    // contents. The overrun test covers a length that was itself cut short.
    case DW_FORM_block1: return block(r, r.read<u8>(), out) && !r.overrun;
    case DW_FORM_block2: return block(r, r.read<u16>(), out) && !r.overrun;
    case DW_FORM_block4: return block(r, r.read<u32>(), out) && !r.overrun;
    case DW_FORM_block:
    case DW_FORM_exprloc: return block(r, r.read_uleb128(), out) && !r.overrun;
    case DW_FORM_data1: out.kind = ValueKind::Unsigned; out.u = r.read<u8>(); break;
    case DW_FORM_data2: out.kind = ValueKind::Unsigned; out.u = r.read<u16>(); break;
    case DW_FORM_data4: out.kind = ValueKind::Unsigned; out.u = r.read<u32>(); break;
    case DW_FORM_data8: out.kind = ValueKind::Unsigned; out.u = r.read<u64>(); break;
    // Sixteen bytes do not fit in `u`, so they are returned as a block.
    case DW_FORM_data16: return block(r, 16, out);
    // Signed values are stored as two's complement in `u`: -1 becomes 0xffffffffffffffff, and the
    // reader of a Signed value must cast it back.
    case DW_FORM_sdata: out.kind = ValueKind::Signed; out.u = u64(r.read_sleb128()); break;
    case DW_FORM_udata: out.kind = ValueKind::Unsigned; out.u = r.read_uleb128(); break;
    case DW_FORM_implicit_const: out.kind = ValueKind::Signed; out.u = u64(implicit); break;
    case DW_FORM_flag: out.kind = ValueKind::Flag; out.u = r.read<u8>(); break;
    // The attribute's presence is the value, so no bytes are consumed.
    case DW_FORM_flag_present: out.kind = ValueKind::Flag; out.u = 1; break;
    case DW_FORM_string: {
      usize len;
      const u8* s = r.read_cstr(&len);
      out.kind = ValueKind::String;
      out.bytes = Slice<const u8>{s, len};
      break;
    }
    case DW_FORM_strp: out.kind = ValueKind::StrOffset; out.u = r.read_offset(h.is64); break;
    case DW_FORM_line_strp: out.kind = ValueKind::LineStrOffset; out.u = r.read_offset(h.is64); break;
    case DW_FORM_strp_sup:
    case DW_FORM_GNU_strp_alt: out.kind = ValueKind::SupStrOffset; out.u = r.read_offset(h.is64); break;
    case DW_FORM_strx:
    case DW_FORM_GNU_str_index: out.kind = ValueKind::StrIndex; out.u = r.read_uleb128(); break;
    case DW_FORM_strx1: out.kind = ValueKind::StrIndex; out.u = r.read<u8>(); break;
    case DW_FORM_strx2: out.kind = ValueKind::StrIndex; out.u = r.read<u16>(); break;
    // A 24-bit index is read as two low bytes and one high byte: 34 12 01 gives 0x011234.
    case DW_FORM_strx3: out.kind = ValueKind::StrIndex; out.u = r.read_uint(2); out.u |= u64(r.read<u8>()) << 16; break;
    case DW_FORM_strx4: out.kind = ValueKind::StrIndex; out.u = r.read<u32>(); break;
    case DW_FORM_addrx:
    case DW_FORM_GNU_addr_index: out.kind = ValueKind::AddrIndex; out.u = r.read_uleb128(); break;
    case DW_FORM_addrx1: out.kind = ValueKind::AddrIndex; out.u = r.read<u8>(); break;
    case DW_FORM_addrx2: out.kind = ValueKind::AddrIndex; out.u = r.read<u16>(); break;
    case DW_FORM_addrx3: out.kind = ValueKind::AddrIndex; out.u = r.read_uint(2); out.u |= u64(r.read<u8>()) << 16; break;
    case DW_FORM_addrx4: out.kind = ValueKind::AddrIndex; out.u = r.read<u32>(); break;
    case DW_FORM_ref1: out.kind = ValueKind::UnitRef; out.u = r.read<u8>(); break;
    case DW_FORM_ref2: out.kind = ValueKind::UnitRef; out.u = r.read<u16>(); break;
    case DW_FORM_ref4: out.kind = ValueKind::UnitRef; out.u = r.read<u32>(); break;
    case DW_FORM_ref8: out.kind = ValueKind::UnitRef; out.u = r.read<u64>(); break;
    case DW_FORM_ref_udata: out.kind = ValueKind::UnitRef; out.u = r.read_uleb128(); break;
    case DW_FORM_ref_addr:
      out.kind = ValueKind::InfoRef;
      // Version 2 wrote these with the address size.
      out.u = h.version <= 2 ? r.read_uint(h.addr_size) : r.read_offset(h.is64);
      break;
    case DW_FORM_ref_sup4: out.kind = ValueKind::SupRef; out.u = r.read<u32>(); break;
    case DW_FORM_ref_sup8: out.kind = ValueKind::SupRef; out.u = r.read<u64>(); break;
    case DW_FORM_GNU_ref_alt: out.kind = ValueKind::SupRef; out.u = r.read_offset(h.is64); break;
    case DW_FORM_ref_sig8: out.kind = ValueKind::Unsigned; out.u = r.read<u64>(); break;
    case DW_FORM_sec_offset: out.kind = ValueKind::SecOffset; out.u = r.read_offset(h.is64); break;
    case DW_FORM_loclistx: out.kind = ValueKind::Unsigned; out.u = r.read_uleb128(); break;
    case DW_FORM_rnglistx: out.kind = ValueKind::RngIndex; out.u = r.read_uleb128(); break;
    // The size of an unknown form is unknown too, so the attributes after it could not be located
    // either.
    default: return false;
  }
  return !r.overrun;
}

bool find_contribution(Slice<const u8> index, u64 dwo_id, Contribution& out) {
  ByteReader r = reader_at(index, 0);
  u32 version = r.read<u32>();
  // Version 5 stores a 16-bit version followed by padding, version 2 a full 32-bit one; the mask
  // lets both be read as one word.
  if ((version & 0xffff) == 5) version = 5;
  if (version != 2 && version != 5) return false;
  u32 columns = r.read<u32>(), units = r.read<u32>(), slots = r.read<u32>();
  // Each slot takes 12 bytes, an 8-byte signature and a 4-byte row number. Dividing what remains,
  // rather than multiplying `slots`, avoids overflow, and 16 columns is the capacity of `kinds`.
  if (r.overrun || columns == 0 || columns > 16 || slots > r.remaining() / 12) return false;
  const u8* sigs = r.ptr;
  const u8* rows = sigs + usize(slots) * 8;
  u32 row = 0;
  // Scans the slots in order instead of probing by hash. Row numbers count from 1, with 0 for an
  // unused slot, and `memcpy` is used because the data may be unaligned.
  for (u32 i = 0; i < slots; ++i) {
    u64 sig;
    __builtin_memcpy(&sig, sigs + usize(i) * 8, 8);
    u32 idx;
    __builtin_memcpy(&idx, rows + usize(i) * 4, 4);
    if (idx != 0 && sig == dwo_id) {
      row = idx;
      break;
    }
  }
  if (row == 0 || row > units) return false;
  r.skip(u64(slots) * 12);
  u32 kinds[16];
  for (u32 c = 0; c < columns; ++c) kinds[c] = r.read<u32>();
  // Two tables of equal shape follow, offsets then sizes. With 5 units and 3 columns each is 60
  // bytes, so row 2 has its offsets at byte 12 and its sizes at byte 72.
  u64 table = u64(units) * columns * 4;
  if (r.overrun || table * 2 > r.remaining()) return false;
  const u8* offsets = r.ptr + usize(u64(row - 1) * columns * 4);
  const u8* sizes = r.ptr + usize(table) + usize(u64(row - 1) * columns * 4);
  for (auto& x : out.offset) x = 0;
  for (auto& x : out.size) x = 0;
  for (u32 c = 0; c < columns; ++c) {
    // Kinds beyond the nine slots of `Contribution` are dropped, which also keeps the writes below
    // in bounds.
    if (kinds[c] >= 9) continue;
    __builtin_memcpy(&out.offset[kinds[c]], offsets + c * 4, 4);
    __builtin_memcpy(&out.size[kinds[c]], sizes + c * 4, 4);
  }
  // A row with nothing for kind 1 counts as not found, although `out` has been filled by then.
  return out.size[1] != 0;
}

// An offset past the end, or a string cut off by the section's end, gives None; an empty string is
// a value of length 0. The slice borrows the section's bytes.
Option<Slice<const u8>> string_at(Slice<const u8> section, u64 offset) {
  ByteReader r = reader_at(section, offset);
  usize len;
  const u8* s = r.read_cstr(&len);
  if (r.overrun) return None;
  return Slice<const u8>{s, len};
}

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
