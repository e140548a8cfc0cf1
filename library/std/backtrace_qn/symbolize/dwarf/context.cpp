/*
 * Turns a code address into call frames, innermost first, using an object's DWARF data.
 * `Context::make` lists the units and builds one table of address ranges sorted by start, taken
 * from the address-range section and, for units that section gives no range, from their root
 * entries. `find_frames` searches that table and hands each candidate unit to `Reader`, which
 * reads its line table, function list and split unit on first need and keeps them in the
 * `UnitData` for later lookups. The function chain supplies names and call sites, and the line
 * table supplies the innermost location. `Context::destroy` releases what these steps allocated.
 */
#include "std/backtrace_qn/symbolize/dwarf/context.h"

#include "alloc/boxed.h"
#include "std/backtrace_qn/symbolize/dwarf/constants.h"
#include "std/backtrace_qn/symbolize/dwarf/line.h"
#include "std/backtrace_qn/symbolize/sort.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

using namespace constants;
using alloc::vec::Vec;

namespace {

constexpr usize MAX_DEPTH = 256;      // entry nesting read before a unit is given up
constexpr int MAX_REF_HOPS = 16;      // origin and declaration links followed for a name
// Both limits `chain` and sizes the array that `frames_in_unit` passes to it, so the two must keep
// using the same constant.
constexpr usize MAX_INLINE_DEPTH = 64;
// Ranges kept per unit and per context: many entries may name one long range list, so
// the sections' sizes alone do not bound the product.
constexpr usize MAX_RANGES = usize(1) << 20;

// Half-open: `begin` is inside, `end` is not. Only ranges with `end > begin` are stored.
struct Range {
  u64 begin;
  u64 end;
};

// A function entry (out-of-line or inlined) with code.
struct Func {
  u64 die;        // section offset of its entry
  // The function's slice of `UnitData::func_ranges`. The count is never zero, since entries
  // without code are not recorded.
  u32 range_first;
  u32 range_count;
  // Functions are stored in the order they are read, so a subtree is contiguous. If function 3
  // holds inlined 4 and 5, its `end` is 6, and `chain` can jump from there to the next sibling.
  u32 end;        // index one past its subtree in the unit's function list
  u32 call_file;
  u32 call_line;
  u32 call_column;
};

// One range of an outermost function. The list is sorted by `begin`, and `max_end` is the largest
// `end` among this range and those before it, which tells a backward scan when nothing earlier can
// reach an address.
struct TopRange {
  u64 begin;
  u64 end;
  u64 max_end;
  u32 func;
};

}  // namespace

// What has been read of one unit, filled in stages: `load_unit` sets the bases and root
// attributes, and the `*_read` and `split_tried` flags guard the later stages. Owned by its
// `UnitEntry` through a raw pointer until `free_units`.
struct UnitData {
  Abbrevs abbrevs;
  u64 base = 0;  // the unit's base address (its low_pc)
  Slice<const u8> comp_dir{nullptr, 0};
  Option<u64> stmt_list;
  u64 str_offsets_base = 0;
  u64 addr_base = 0;
  u64 rnglists_base = 0;
  u64 ranges_base = 0;  // of a split unit's version-4 range lists, from its skeleton
  u64 dwo_id = 0;
  bool has_dwo_id = false;
  // Owned by this unit and released by `free_units`. It stays null when the lookup in the package
  // failed.
  DwarfFile* split = nullptr;  // the package's unit for a skeleton, once read
  bool split_tried = false;
  // Kept undecoded because an indexed form needs `addr_base` or `rnglists_base`, which may come
  // later in the same entry.
  AttrValue root_low, root_high, root_ranges;
  bool lines_read = false;
  LineTable lines;
  bool funcs_read = false;
  Vec<Func> funcs;
  Vec<Range> func_ranges;
  Vec<TopRange> tops;
};

namespace {

// The attributes of one entry this reader cares about.
struct Die {
  u64 offset;
  u16 tag;
  bool children;
  bool null;
  AttrValue name, linkage, low, high, ranges, origin, spec, call_file, call_line, call_column;
};

// Reads the entry at `r` of unit `h` (abbreviations `a`).
bool read_die(ByteReader& r, const Slice<const u8>& info, const UnitHeader& h, const Abbrevs& a, Die& d) {
  // Callers reuse one `Die` across entries, so without this reset an entry lacking an attribute
  // would inherit the previous entry's value.
  d = Die{};
  d.offset = u64(r.ptr - info.ptr);
  u64 code = r.read_uleb128();
  if (r.overrun) return false;
  // Code 0 is not an entry but the end of a list of siblings. `load_funcs` uses it to go up one
  // level.
  if (code == 0) {
    d.null = true;
    return true;
  }
  const Abbrev* ab = a.get(code);
  // Attribute sizes are known only through the abbreviation, so with an unknown code the reader
  // cannot find the next entry either.
  if (ab == nullptr) return false;
  d.tag = ab->tag;
  d.children = ab->children;
  const AttrSpec* spec = a.specs() + ab->first;
  for (u32 i = 0; i < ab->count; ++i) {
    AttrValue v;
    // Every attribute is decoded, even those ignored below, because that is what moves the reader
    // on to the next one.
    if (!read_attr(r, h, spec[i].form, spec[i].implicit, v)) return false;
    switch (spec[i].name) {
      case DW_AT_name: d.name = v; break;
      case DW_AT_linkage_name:
      case DW_AT_MIPS_linkage_name: d.linkage = v; break;
      case DW_AT_low_pc: d.low = v; break;
      case DW_AT_high_pc: d.high = v; break;
      case DW_AT_ranges: d.ranges = v; break;
      case DW_AT_abstract_origin: d.origin = v; break;
      case DW_AT_specification: d.spec = v; break;
      case DW_AT_call_file: d.call_file = v; break;
      case DW_AT_call_line: d.call_line = v; break;
      case DW_AT_call_column: d.call_column = v; break;
      default: break;
    }
  }
  return true;
}

// Older DWARF versions write section offsets with plain data forms, so an unsigned constant is
// accepted as well.
bool is_offset(const AttrValue& v) {
  return v.kind == ValueKind::SecOffset || v.kind == ValueKind::Unsigned;
}

// Yields an address stored directly or one looked up by index in the address section. With
// `addr_base` 8, index 3 and 8-byte addresses, it reads 8 bytes at offset 32. The unit's
// `addr_base` must already be set.
Option<u64> address(const DwarfFile& f, const UnitHeader& h, const UnitData& u, const AttrValue& v) {
  if (v.kind == ValueKind::Address) return v.u;
  if (v.kind != ValueKind::AddrIndex) return None;
  u64 at = u.addr_base + v.u * h.addr_size;
  if (at < u.addr_base) return None;
  ByteReader r = reader_at(f.sections.addr, at);
  u64 a = r.read_uint(h.addr_size);
  if (r.overrun) return None;
  return a;
}

// The ranges of an entry with `ranges`, or with low_pc (and high_pc), appended to `out`.
void die_ranges(const DwarfFile& f, const UnitHeader& h, const UnitData& u, const AttrValue& low,
                const AttrValue& high, const AttrValue& ranges, Vec<Range>& out) {
  if (out.len() >= MAX_RANGES) return;
  if (ranges.kind != ValueKind::None) {
    // Before version 5 a list is made of address pairs relative to a base, ended by a pair of
    // zeros. A pair whose first half is the largest address sets a new base instead of giving a
    // range.
    if (h.version < 5) {
      if (!is_offset(ranges)) return;
      ByteReader r = reader_at(f.sections.ranges, ranges.u + u.ranges_base);
      u64 base = u.base;
      // Eight-byte addresses are handled apart because shifting a 64-bit value by 64 is undefined.
      // For 4 bytes the result is 0xffffffff.
      u64 max = h.addr_size == 8 ? ~u64(0) : (u64(1) << (h.addr_size * 8)) - 1;
      // The fixed count bounds the work on a list that has no terminator or whose entries add
      // nothing to `out`, which the MAX_RANGES check would not stop.
      for (usize n = 0; n < 65536; ++n) {
        u64 b = r.read_uint(h.addr_size), e = r.read_uint(h.addr_size);
        if (r.overrun || (b == 0 && e == 0)) return;
        if (b == max) {
          base = e;
          continue;
        }
        if (e > b) out.push(Range{base + b, base + e});
        if (out.len() >= MAX_RANGES) return;
      }
      return;
    }
    u64 offset;
    // The index selects a slot in a table of offsets, themselves relative to `rnglists_base`. With
    // base 12, index 2 and 4-byte offsets, the slot is at 20; if it holds 40, the list starts at
    // 52.
    if (ranges.kind == ValueKind::RngIndex) {
      unsigned osz = h.is64 ? 8 : 4;
      ByteReader r = reader_at(f.sections.rnglists, u.rnglists_base + ranges.u * osz);
      u64 rel = r.read_offset(h.is64);
      if (r.overrun) return;
      offset = u.rnglists_base + rel;
    } else if (is_offset(ranges)) {
      offset = ranges.u;
    } else {
      return;
    }
    ByteReader r = reader_at(f.sections.rnglists, offset);
    u64 base = u.base;
    auto addrx = [&](u64 idx) { return address(f, h, u, AttrValue{ValueKind::AddrIndex, idx, {nullptr, 0}}); };
    for (usize n = 0; n < 65536; ++n) {
      u8 kind = r.read<u8>();
      if (r.overrun || kind == DW_RLE_end_of_list) return;
      u64 b = 0, e = 0;
      // Cleared by the kinds that only change the base, so that they add no range.
      bool emit = true;
      switch (kind) {
        case DW_RLE_base_addressx: {
          Option<u64> a = addrx(r.read_uleb128());
          if (a.is_none()) return;
          base = *a;
          emit = false;
          break;
        }
        case DW_RLE_startx_endx: {
          // Declarators in one declaration are evaluated left to right, so the start index is read
          // before the end index. Turning these reads into arguments of one call would lose that
          // order.
          Option<u64> a = addrx(r.read_uleb128()), z = addrx(r.read_uleb128());
          if (a.is_none() || z.is_none()) return;
          b = *a;
          e = *z;
          break;
        }
        case DW_RLE_startx_length: {
          Option<u64> a = addrx(r.read_uleb128());
          if (a.is_none()) return;
          b = *a;
          e = b + r.read_uleb128();
          break;
        }
        // The only kind relative to the current base: with base 0x1000, the pair 0x10, 0x30 gives
        // 0x1010 to 0x1030. The other kinds carry absolute addresses.
        case DW_RLE_offset_pair:
          b = base + r.read_uleb128();
          e = base + r.read_uleb128();
          break;
        case DW_RLE_base_address:
          base = r.read_uint(h.addr_size);
          emit = false;
          break;
        case DW_RLE_start_end:
          b = r.read_uint(h.addr_size);
          e = r.read_uint(h.addr_size);
          break;
        case DW_RLE_start_length:
          b = r.read_uint(h.addr_size);
          e = b + r.read_uleb128();
          break;
        default: return;
      }
      if (r.overrun) return;
      if (emit && e > b) out.push(Range{b, e});
      if (out.len() >= MAX_RANGES) return;
    }
    return;
  }
  Option<u64> lo = address(f, h, u, low);
  if (lo.is_none()) return;
  u64 hi;
  // The end is either an address or a length counted from the start: a low of 0x4000 with the
  // constant 0x20 ends at 0x4020. An entry with no end adds no range.
  if (high.kind == ValueKind::Address || high.kind == ValueKind::AddrIndex) {
    Option<u64> a = address(f, h, u, high);
    if (a.is_none()) return;
    hi = *a;
  } else if (high.kind == ValueKind::Unsigned || high.kind == ValueKind::Signed) {
    hi = *lo + high.u;
  } else {
    return;
  }
  if (hi > *lo) out.push(Range{*lo, hi});
}

// Reads a unit's abbreviations and first entry.
UnitData* load_unit(DwarfFile& f, UnitEntry& e) {
  if (e.data != nullptr) return e.data;
  if (e.failed) return nullptr;
  // Set before any parsing so that each early return leaves the unit marked and it is not tried
  // again. Cleared only once everything has succeeded.
  e.failed = true;
  // The box frees the half-built data on an early return. `into_raw` below hands it over to the
  // entry.
  alloc::boxed::Box<UnitData> u = alloc::boxed::Box<UnitData>::make();
  const UnitHeader& h = e.header;
  if (!u->abbrevs.parse(f.sections.abbrev, h.abbrev_offset)) return nullptr;
  ByteReader r{f.sections.info.ptr + h.dies, f.sections.info.ptr + h.next};
  // The root entry's attributes, read in full here because the bases must be known before
  // any index into the address or string tables is resolved.
  u64 code = r.read_uleb128();
  const Abbrev* ab = u->abbrevs.get(code);
  if (r.overrun || ab == nullptr) return nullptr;
  const AttrSpec* spec = u->abbrevs.specs() + ab->first;
  AttrValue comp_dir;
  for (u32 i = 0; i < ab->count; ++i) {
    AttrValue v;
    if (!read_attr(r, h, spec[i].form, spec[i].implicit, v)) return nullptr;
    switch (spec[i].name) {
      case DW_AT_low_pc: u->root_low = v; break;
      case DW_AT_high_pc: u->root_high = v; break;
      case DW_AT_ranges: u->root_ranges = v; break;
      case DW_AT_comp_dir: comp_dir = v; break;
      case DW_AT_stmt_list: if (is_offset(v)) u->stmt_list = v.u; break;
      case DW_AT_str_offsets_base: u->str_offsets_base = v.u; break;
      case DW_AT_addr_base:
      case DW_AT_GNU_addr_base: u->addr_base = v.u; break;
      case DW_AT_rnglists_base: u->rnglists_base = v.u; break;
      case DW_AT_GNU_dwo_id: u->dwo_id = v.u; u->has_dwo_id = true; break;
      case DW_AT_GNU_ranges_base: u->ranges_base = v.u; break;
      default: break;
    }
  }
  // For these version-5 unit types the identifier is in the unit header, which takes precedence
  // over the attribute.
  if (h.unit_type == DW_UT_skeleton || h.unit_type == DW_UT_split_compile) {
    u->dwo_id = h.dwo_id;
    u->has_dwo_id = true;
  }
  // Resolved only after the loop, since `root_low` may be an index that needs `addr_base`. Without
  // a low address the base is 0, so offsets in range lists count as plain addresses.
  Option<u64> base = address(f, h, *u, u->root_low);
  u->base = base.unwrap_or(0);
  e.failed = false;
  e.data = u.into_raw();
  // Strings need the unit in place (the bases): resolved after.
  return e.data;
}

}  // namespace

// Finds the last unit starting at or before `offset`, which relies on `list_units` adding units in
// increasing order. With units at 0 to 100 and 100 to 180, offset 150 gives index 1 and offset 180
// gives None.
Option<usize> DwarfFile::unit_at(u64 offset) const {
  usize lo = 0, hi = units.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (units[mid].header.offset <= offset) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0 || offset >= units[lo - 1].header.next) return None;
  return lo - 1;
}

namespace {

bool list_units(DwarfFile& f);
void free_units(DwarfFile& f);

// Keeps no state besides the context. The methods take the file as a parameter because the same
// code serves the main object, the supplementary file and split units, each with its own sections
// and offsets.
struct Reader {
  Context& c;

  DwarfFile* file_of(bool sup) { return sup ? (c.sup.is_some() ? *c.sup : nullptr) : &c.main; }

  Option<Slice<const u8>> string(DwarfFile& f, const UnitHeader& h, const UnitData& u, const AttrValue& v) {
    switch (v.kind) {
      case ValueKind::String: return v.bytes;
      case ValueKind::StrOffset: return string_at(f.sections.str, v.u);
      case ValueKind::LineStrOffset: return string_at(f.sections.line_str, v.u);
      case ValueKind::SupStrOffset: {
        DwarfFile* s = file_of(true);
        if (s == nullptr) return None;
        return string_at(s->sections.str, v.u);
      }
      // Two steps: the index selects an entry in the offsets table after the unit's base, and that
      // entry is the string's offset in the string section.
      case ValueKind::StrIndex: {
        unsigned osz = h.is64 ? 8 : 4;
        ByteReader r = reader_at(f.sections.str_offsets, u.str_offsets_base + v.u * osz);
        u64 off = r.read_offset(h.is64);
        if (r.overrun) return None;
        return string_at(f.sections.str, off);
      }
      default: return None;
    }
  }

  // The name of the function entry at `offset` of file `f`: its linkage name, else its
  // name, else that of what it is an instance or the definition of.
  Option<Slice<const u8>> name_of(DwarfFile* f, u64 offset) {
    // Links come from the file and could form a loop, so the number of hops is bounded. Each hop
    // finds the unit again, as a link may lead to another unit or file.
    for (int hop = 0; hop < MAX_REF_HOPS && f != nullptr; ++hop) {
      Option<usize> ui = f->unit_at(offset);
      if (ui.is_none()) return None;
      UnitEntry& e = f->units[*ui];
      UnitData* u = load_unit(*f, e);
      // An offset that falls inside the unit header cannot be the start of an entry.
      if (u == nullptr || offset < e.header.dies) return None;
      ByteReader r{f->sections.info.ptr + offset, f->sections.info.ptr + e.header.next};
      Die d;
      if (!read_die(r, f->sections.info, e.header, u->abbrevs, d) || d.null) return None;
      if (d.linkage.kind != ValueKind::None) {
        Option<Slice<const u8>> s = string(*f, e.header, *u, d.linkage);
        if (s.is_some()) return s;
      }
      if (d.name.kind != ValueKind::None) {
        Option<Slice<const u8>> s = string(*f, e.header, *u, d.name);
        if (s.is_some()) return s;
      }
      const AttrValue& next = d.origin.kind != ValueKind::None ? d.origin : d.spec;
      switch (next.kind) {
        // Relative to the unit's header, not to its first entry: reference 0x35 in a unit at 0x200
        // means section offset 0x235.
        case ValueKind::UnitRef: offset = e.header.offset + next.u; break;
        case ValueKind::InfoRef: offset = next.u; break;
        // The offset belongs to the supplementary file's section, so file and offset must change
        // together. A null file ends the loop.
        case ValueKind::SupRef: f = file_of(true); offset = next.u; break;
        default: return None;
      }
    }
    return None;
  }

  // Reads every function entry of a unit once.
  void load_funcs(DwarfFile& f, UnitEntry& e, UnitData& u) {
    // Set first, so that a unit with corrupt entries is read once and keeps the functions found
    // before the damage.
    u.funcs_read = true;
    const UnitHeader& h = e.header;
    ByteReader r{f.sections.info.ptr + h.dies, f.sections.info.ptr + h.next};
    // The recorded functions enclosing the current position, outermost first. A new entry at some
    // depth closes those at the same depth or deeper, since it cannot be inside them, and their
    // `end` becomes the current length of the list.
    struct Open {
      usize depth;
      u32 func;
    };
    Open open[MAX_DEPTH];
    usize nopen = 0;
    usize depth = 0;
    Die d;
    while (r.remaining() != 0) {
      if (!read_die(r, f.sections.info, h, u.abbrevs, d)) break;
      if (d.null) {
        if (depth == 0) break;
        --depth;
        continue;
      }
      while (nopen != 0 && open[nopen - 1].depth >= depth) u.funcs[open[--nopen].func].end = u32(u.funcs.len());
      // Other entries, such as lexical blocks, affect only the depth, so a function inlined within
      // a block still lies under the function around that block.
      if (d.tag == DW_TAG_subprogram || d.tag == DW_TAG_inlined_subroutine) {
        u32 first = u32(u.func_ranges.len());
        die_ranges(f, h, u, d.low, d.high, d.ranges, u.func_ranges);
        u32 count = u32(u.func_ranges.len()) - first;
        // Declarations and abstract instances have no code and are left out. A recorded function
        // below such an entry attaches to the nearest recorded one above it.
        if (count != 0) {
          u32 idx = u32(u.funcs.len());
          u.funcs.push(Func{d.offset, first, count, idx + 1, u32(d.call_file.u), u32(d.call_line.u),
                            u32(d.call_column.u)});
          // Only functions with no recorded function around them go into `tops`; `chain` reaches
          // the nested ones through their parents.
          if (nopen == 0)
            for (u32 k = first; k < first + count; ++k)
              u.tops.push(TopRange{u.func_ranges[k].begin, u.func_ranges[k].end, 0, idx});
          if (nopen < MAX_DEPTH) open[nopen++] = Open{depth, idx};
        }
      }
      if (d.children) {
        if (++depth >= MAX_DEPTH) break;
      }
    }
    while (nopen != 0) u.funcs[open[--nopen].func].end = u32(u.funcs.len());
    // `chain` does a binary search on `begin`, and the running maximum below is meaningful only in
    // this order.
    sort::sort_by_key(u.tops.as_mut_slice(), [](const TopRange& t) { return t.begin; });
    u64 m = 0;
    for (TopRange& t : u.tops) {
      if (t.end > m) m = t.end;
      t.max_end = m;
    }
  }

  bool contains(const UnitData& u, const Func& fn, u64 a) {
    for (u32 k = 0; k < fn.range_count; ++k) {
      const Range& r = u.func_ranges[fn.range_first + k];
      if (r.begin <= a && a < r.end) return true;
    }
    return false;
  }

  // The chain of functions holding `a`, outermost first.
  usize chain(const UnitData& u, u64 a, u32* out) {
    // Afterwards `lo` is the number of ranges starting at or before `a`, so the candidates are
    // those below it.
    usize lo = 0, hi = u.tops.len();
    while (lo < hi) {
      usize mid = lo + (hi - lo) / 2;
      if (u.tops[mid].begin <= a) lo = mid + 1;
      else hi = mid;
    }
    usize n = 0;
    // Goes back from the nearest start. With ranges 0x10 to 0x90 and 0x20 to 0x30, address 0x50
    // misses the second, but its `max_end` of 0x90 keeps the scan going to the first. Once
    // `max_end` is not above `a`, no earlier range can hold it.
    for (usize i = lo; i > 0 && u.tops[i - 1].max_end > a; --i) {
      const TopRange& t = u.tops[i - 1];
      if (t.begin <= a && a < t.end) {
        out[n++] = t.func;
        break;
      }
    }
    if (n == 0) return 0;
    while (n < MAX_INLINE_DEPTH) {
      const Func& cur = u.funcs[out[n - 1]];
      // Zero can mean "none" because a nested function always has a higher index than its parent.
      u32 next = 0;
      // Visits only direct children: it starts just after the parent and jumps over each sibling's
      // subtree through `end`. The `i + 1` fallback keeps the loop moving forward in any case.
      for (u32 i = out[n - 1] + 1; i < cur.end && i < u.funcs.len(); i = u.funcs[i].end > i ? u.funcs[i].end : i + 1) {
        if (contains(u, u.funcs[i], a)) {
          next = i;
          break;
        }
      }
      if (next == 0) break;
      out[n++] = next;
    }
    return n;
  }

  // The package's split unit of a skeleton unit `u` (read once), or null.
  DwarfFile* split_of(DwarfFile& f, UnitEntry& e, UnitData& u) {
    // A failed attempt is remembered too: `split` is then null, and the caller goes on with the
    // unit's own functions.
    if (u.split_tried) return u.split;
    u.split_tried = true;
    if (!u.has_dwo_id || c.package.is_none()) return nullptr;
    const Package& p = *c.package;
    Contribution k;
    if (!find_contribution(p.cu_index, u.dwo_id, k)) return nullptr;
    bool v5 = e.header.version >= 5;
    auto part = [](Slice<const u8> s, u32 off, u32 size) {
      // The offset is checked first so that the subtraction cannot wrap. Adding offset and size
      // instead could overflow 32 bits and let a bad slice through.
      if (off > s.len || size > s.len - off) return Slice<const u8>{nullptr, 0};
      return Slice<const u8>{s.ptr + off, size};
    };
    alloc::boxed::Box<DwarfFile> split = alloc::boxed::Box<DwarfFile>::make();
    Sections& s = split->sections;
    s.info = part(p.info, k.offset[1], k.size[1]);
    s.abbrev = part(p.abbrev, k.offset[3], k.size[3]);
    s.line = part(p.line, k.offset[4], k.size[4]);
    s.str_offsets = part(p.str_offsets, k.offset[6], k.size[6]);
    if (v5) s.rnglists = part(p.rnglists, k.offset[8], k.size[8]);
    s.str = p.str;
    s.addr = f.sections.addr;      // addresses stay in the object, at the skeleton's base
    s.ranges = f.sections.ranges;  // and so do version-4 range lists
    if (!list_units(*split)) return nullptr;
    UnitData* su = load_unit(*split, split->units[0]);
    if (su == nullptr) {
      free_units(*split);
      return nullptr;
    }
    // `load_unit` ran without these values, which only the skeleton knows. They must be in place
    // before `load_funcs`, because `address` and `die_ranges` depend on them.
    su->base = u.base;
    su->addr_base = u.addr_base;
    su->ranges_base = u.ranges_base;
    // The line section was cut down to this unit's part, so its table starts at offset 0.
    if (su->stmt_list.is_none() && s.line.len != 0) su->stmt_list = u64(0);
    // Split units name no bases of their own: their tables start after a header.
    unsigned osz = e.header.is64 ? 8 : 4;
    // With 4-byte offsets the string-offsets header takes 8 bytes (length 4, version 2, padding 2)
    // and the range-list header 12; with 8-byte offsets they take 16 and 20.
    if (v5 && su->str_offsets_base == 0) su->str_offsets_base = 2 * osz;
    if (v5 && su->rnglists_base == 0) su->rnglists_base = 2 * osz + 4;
    u.split = split.into_raw();
    return u.split;
  }

  // Returns the number of frames visited. Zero means the unit knows nothing about the address, and
  // `find_frames` then tries another candidate.
  usize frames_in_unit(DwarfFile& f, UnitEntry& e, u64 a, FrameVisit visit, void* ctx) {
    UnitData* u = load_unit(f, e);
    if (u == nullptr) return 0;
    ensure_lines(f, e, *u);
    // Functions come from the unit itself, or for a skeleton from its split unit in the
    // package; the innermost location always from the unit's own line table.
    DwarfFile* ff = &f;
    UnitEntry* fe = &e;
    UnitData* fu = u;
    if (DwarfFile* split = split_of(f, e, *u)) {
      ff = split;
      fe = &split->units[0];
      fu = fe->data;
      ensure_lines(*ff, *fe, *fu);
    }
    // Must follow `split_of`, which gives a split unit the bases its function ranges are computed
    // from.
    if (!fu->funcs_read) load_funcs(*ff, *fe, *fu);
    Slice<const u8> comp_dir = comp_dir_of(f, e, *u);
    u32 links[MAX_INLINE_DEPTH];
    usize n = chain(*fu, a, links);
    Option<LineRow> row = u->lines.find(a);
    if (n == 0 && row.is_none()) return 0;
    // `fr.file` points into this buffer, so it may be refilled only after the visit that used it.
    Vec<u8> path;
    Frame fr;
    if (row.is_some()) {
      if (u->lines.file_path(row->file, comp_dir, path)) fr.file = path.as_slice();
      // Zero stands for an unknown line or column, so the field is left unset.
      if (row->line != 0) fr.line = row->line;
      if (row->column != 0) fr.column = row->column;
    }
    // A line row without a function still gives one frame, with a location but no name.
    if (n == 0) {
      visit(ctx, fr);
      return 1;
    }
    for (usize k = n; k-- > 0;) {
      const Func& fn = fu->funcs[links[k]];
      fr.name = name_of(ff, fn.die);
      visit(ctx, fr);
      // The next (outer) level is at the place this one was inlined.
      fr = Frame{};
      path.clear();
      // File numbers of call sites refer to the line table of the unit holding the functions,
      // which for a split unit is not the table that gave `row`.
      if (fu->lines.file_path(fn.call_file, comp_dir, path)) fr.file = path.as_slice();
      if (fn.call_line != 0) fr.line = fn.call_line;
      if (fn.call_column != 0) fr.column = fn.call_column;
    }
    return n;
  }

  void ensure_lines(DwarfFile& f, UnitEntry& e, UnitData& u) {
    if (u.lines_read) return;
    u.lines_read = true;
    if (u.stmt_list.is_some()) {
      LineStrings s{f.sections.str, f.sections.line_str};
      u.lines.parse(f.sections.line, *u.stmt_list, s, e.header.addr_size);
    }
  }

  Slice<const u8> comp_dir_of(DwarfFile& f, UnitEntry& e, UnitData& u) {
    if (u.comp_dir.ptr != nullptr) return u.comp_dir;
    // Read again from the root entry, where it was skipped for want of the bases.
    ByteReader r{f.sections.info.ptr + e.header.dies, f.sections.info.ptr + e.header.next};
    u64 code = r.read_uleb128();
    const Abbrev* ab = u.abbrevs.get(code);
    if (r.overrun || ab == nullptr) return u.comp_dir;
    const AttrSpec* spec = u.abbrevs.specs() + ab->first;
    for (u32 i = 0; i < ab->count; ++i) {
      AttrValue v;
      if (!read_attr(r, e.header, spec[i].form, spec[i].implicit, v)) break;
      if (spec[i].name == DW_AT_comp_dir) {
        Option<Slice<const u8>> s = string(f, e.header, u, v);
        if (s.is_some()) u.comp_dir = *s;
        break;
      }
    }
    // A non-null pointer with length 0 records that there is no directory, so the root entry is
    // not read again on each lookup.
    if (u.comp_dir.ptr == nullptr) u.comp_dir = Slice<const u8>{f.sections.info.ptr, 0};
    return u.comp_dir;
  }
};

// Stops at the first header that cannot be parsed and keeps the units before it. False means that
// not even one was found.
bool list_units(DwarfFile& f) {
  u64 off = 0;
  while (off < f.sections.info.len) {
    UnitHeader h;
    if (!parse_unit_header(f.sections.info, off, false, h)) break;
    f.units.push(UnitEntry{h, nullptr, false});
    off = h.next;
  }
  return !f.units.is_empty();
}

// Split files hold units of their own, hence the recursion before the file itself is released. The
// entries keep their old pointers, so the file must not be used for lookups afterwards.
void free_units(DwarfFile& f) {
  for (UnitEntry& e : f.units) {
    if (e.data == nullptr) continue;
    if (e.data->split != nullptr) {
      free_units(*e.data->split);
      alloc::boxed::Box<DwarfFile>::from_raw(e.data->split);
    }
    alloc::boxed::Box<UnitData>::from_raw(e.data);
  }
}

// The address-range table: (begin, end, unit) for every set that names a known unit;
// marks the units it covers.
void read_aranges(DwarfFile& f, Vec<UnitRange>& out, Vec<u8>& covered) {
  Slice<const u8> s = f.sections.aranges;
  u64 off = 0;
  while (off < s.len) {
    ByteReader r = reader_at(s, off);
    u64 length = r.read<u32>();
    bool is64 = false;
    // This value announces the 64-bit format, in which the real length follows in 8 bytes.
    if (length == 0xffffffff) {
      is64 = true;
      length = r.read<u64>();
    }
    if (r.overrun || length > r.remaining()) return;
    const u8* set_start = s.ptr + off;
    ByteReader b{r.ptr, r.ptr + usize(length)};
    // Moved on before the set is checked, so that each `continue` below skips just this set.
    off = u64(b.end - s.ptr);
    b.read<u16>();
    u64 info_off = b.read_offset(is64);
    u8 asize = b.read<u8>();
    u8 seg = b.read<u8>();
    if (b.overrun || (asize != 4 && asize != 8) || seg != 0) continue;
    Option<usize> unit = f.unit_at(info_off);
    // `unit_at` accepts any offset within a unit, but a set must name the exact start of a header.
    if (unit.is_none() || f.units[*unit].header.offset != info_off) continue;
    // Tuples start at a multiple of twice the address size from the set's start.
    usize hdr = usize(b.ptr - set_start);
    // A usual 32-bit header is 12 bytes long; with 8-byte addresses the pad is (16 - 12) % 16 = 4.
    // The outer remainder gives 0 when the header is already aligned.
    usize pad = (2 * asize - hdr % (2 * asize)) % (2 * asize);
    b.skip(pad);
    bool any = false;
    while (b.remaining() >= 2u * asize) {
      u64 a = b.read_uint(asize), len = b.read_uint(asize);
      if (a == 0 && len == 0) break;
      // The second test drops ranges whose end wraps past the top of the address space.
      if (len != 0 && a + len > a) {
        out.push(UnitRange{a, a + len, 0, u32(*unit)});
        any = true;
      }
    }
    // A unit whose set gave no usable range stays unmarked, so `make` falls back on its root
    // entry.
    if (any) covered[*unit] = 1;
  }
}

}  // namespace

Option<Context*> Context::make(const Sections& main, Option<Sections> sup, Option<Package> package) {
  alloc::boxed::Box<Context> c = alloc::boxed::Box<Context>::make();
  c->main.sections = main;
  c->package = package;
  // Without units in the main file there is no context, and the box frees it on return. A
  // supplementary file without units is accepted, as it only serves references.
  if (!list_units(c->main)) return None;
  if (sup.is_some()) {
    alloc::boxed::Box<DwarfFile> s = alloc::boxed::Box<DwarfFile>::make();
    s->sections = *sup;
    list_units(*s);
    c->sup = s.into_raw();
  }
  Vec<u8> covered;
  covered.reserve(c->main.units.len());
  for (usize i = 0; i < c->main.units.len(); ++i) covered.push(0);
  read_aranges(c->main, c->ranges, covered);
  for (usize i = 0; i < c->main.units.len(); ++i) {
    if (covered[i]) continue;
    UnitEntry& e = c->main.units[i];
    if (e.header.unit_type != DW_UT_compile && e.header.unit_type != DW_UT_skeleton) continue;
    // Reads just the abbreviations and the root entry; functions and lines wait until an address
    // falls in the unit.
    UnitData* u = load_unit(c->main, e);
    if (u == nullptr) continue;
    Vec<Range> rs;
    die_ranges(c->main, e.header, *u, u->root_low, u->root_high, u->root_ranges, rs);
    for (const Range& r : rs)
      if (c->ranges.len() < MAX_RANGES) c->ranges.push(UnitRange{r.begin, r.end, 0, u32(i)});
  }
  // Sorted after both sources have been added, since `find_frames` needs one order over all
  // ranges.
  sort::sort_by_key(c->ranges.as_mut_slice(), [](const UnitRange& r) { return r.begin; });
  u64 m = 0;
  for (UnitRange& r : c->ranges) {
    if (r.end > m) m = r.end;
    r.max_end = m;
  }
  return c.into_raw();
}

// Takes ownership of a pointer returned by `make`. Units are released before the files that list
// them, because their raw pointers are reachable only from there.
void Context::destroy(Context* c) {
  free_units(c->main);
  if (c->sup.is_some()) {
    free_units(**c->sup);
    alloc::boxed::Box<DwarfFile>::from_raw(*c->sup);
  }
  alloc::boxed::Box<Context>::from_raw(c);
}

usize Context::find_frames(u64 a, FrameVisit visit, void* ctx) {
  usize lo = 0, hi = ranges.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (ranges[mid].begin <= a) lo = mid + 1;
    else hi = mid;
  }
  Reader rd{*this};
  // Units' ranges may overlap, so the scan goes on past a unit that yields no frames and stops at
  // the first that does. `max_end` bounds it in the same way as in `chain`.
  for (usize i = lo; i > 0 && ranges[i - 1].max_end > a; --i) {
    const UnitRange& r = ranges[i - 1];
    if (!(r.begin <= a && a < r.end)) continue;
    usize n = rd.frames_in_unit(main, main.units[r.unit], a, visit, ctx);
    if (n != 0) return n;
  }
  return 0;
}

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
