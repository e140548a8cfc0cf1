/*
 * Runs a line-number program once and answers address and file queries from the result. `parse`
 * reads the header, fills the directory and file tables, then executes the opcodes, turning
 * register states into rows and finished runs of rows into sequences. `find` picks a sequence and
 * then a row in it, and `file_path` turns that row's file number into a path with the tables and
 * the version `parse` stored. So `parse` comes first, and once per table, since it appends without
 * clearing. Names are slices into the section bytes, which must outlive the table.
 */
#include "std/backtrace_qn/symbolize/dwarf/line.h"

#include "std/backtrace_qn/symbolize/dwarf/constants.h"
#include "std/backtrace_qn/symbolize/dwarf/unit.h"
#include "std/backtrace_qn/symbolize/sort.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

using namespace constants;
using alloc::vec::Vec;

namespace {

// One entry-format list of a version-5 header: (content type, form) pairs.
struct Format {
  u16 content;
  u16 form;
};

// Reads one version-5 directory or file entry; `name` and `dir` get the path and the
// directory index.
bool read_entry(ByteReader& r, const Format* fmt, usize nfmt, const UnitHeader& h,
                const LineStrings& s, Slice<const u8>& name, u64& dir) {
  name = Slice<const u8>{nullptr, 0};
  dir = 0;
  for (usize i = 0; i < nfmt; ++i) {
    AttrValue v;
    // Each field is read even when its content type is not used below, because reading is what
    // moves on to the next field and the next entry.
    if (!read_attr(r, h, fmt[i].form, 0, v)) return false;
    if (fmt[i].content == DW_LNCT_path) {
      Option<Slice<const u8>> str;
      // A path in a form other than these three leaves the name empty and does not fail the entry.
      if (v.kind == ValueKind::String) str = v.bytes;
      else if (v.kind == ValueKind::LineStrOffset) str = string_at(s.line_str, v.u);
      else if (v.kind == ValueKind::StrOffset) str = string_at(s.str, v.u);
      if (str.is_some()) name = *str;
    } else if (fmt[i].content == DW_LNCT_directory_index) {
      dir = v.u;
    }
  }
  return true;
}

// The cap of 16 matches the fixed array `parse` passes in, so a larger count must fail before
// anything is written.
bool read_formats(ByteReader& r, Format* out, usize& n) {
  n = r.read<u8>();
  if (n > 16) return false;
  for (usize i = 0; i < n; ++i) {
    u64 c = r.read_uleb128(), f = r.read_uleb128();
    if (c > 0xffff || f > 0xffff) return false;
    out[i] = Format{u16(c), u16(f)};
  }
  return !r.overrun;
}

}  // namespace

bool LineTable::parse(Slice<const u8> section, u64 offset, const LineStrings& strings, u8 addr_size) {
  ByteReader r = reader_at(section, offset);
  UnitHeader h{};
  u64 length = r.read<u32>();
  // The escape value 0xffffffff means the real length follows in 64 bits, and offsets in this
  // header are then 8 bytes wide.
  if (length == 0xffffffff) {
    h.is64 = true;
    length = r.read<u64>();
  }
  if (r.overrun || length > r.remaining()) return false;
  // Further reads are bounded by this program's own length, so a bad header cannot run on into the
  // program of the next unit.
  ByteReader p{r.ptr, r.ptr + usize(length)};
  version_ = p.read<u16>();
  if (version_ < 2 || version_ > 5) return false;
  h.version = version_;
  h.addr_size = addr_size;
  if (version_ >= 5) {
    h.addr_size = p.read<u8>();
    p.read<u8>();  // segment selector size
  }
  u64 header_length = p.read_offset(h.is64);
  if (p.overrun || header_length > p.remaining()) return false;
  // The opcodes start where the header length says, counted from just after that field, so header
  // data beyond the tables read here is stepped over.
  const u8* program = p.ptr + usize(header_length);
  u8 min_inst = p.read<u8>();
  if (version_ >= 4) p.read<u8>();  // operations per instruction: one on this target
  bool default_stmt = p.read<u8>() != 0;
  (void)default_stmt;
  i8 line_base = i8(p.read<u8>());
  u8 line_range = p.read<u8>();
  u8 opcode_base = p.read<u8>();
  if (p.overrun || line_range == 0 || opcode_base == 0) return false;
  u8 lengths[256] = {};
  // Opcode 0 introduces extended opcodes and has no entry: an `opcode_base` of 13 means 12 bytes,
  // for opcodes 1 to 12.
  for (unsigned i = 1; i < opcode_base; ++i) lengths[i] = p.read<u8>();
  if (version_ < 5) {
    // Before version 5 both lists carry no count; an empty string ends each.
    for (;;) {
      usize len;
      const u8* s = p.read_cstr(&len);
      if (p.overrun) return false;
      if (len == 0) break;
      dirs_.push(Slice<const u8>{s, len});
    }
    for (;;) {
      usize len;
      const u8* s = p.read_cstr(&len);
      if (p.overrun) return false;
      if (len == 0) break;
      u64 dir = p.read_uleb128();
      p.read_uleb128();
      p.read_uleb128();
      files_.push(File{Slice<const u8>{s, len}, dir});
    }
  } else {
    Format fmt[16];
    usize nfmt;
    if (!read_formats(p, fmt, nfmt)) return false;
    u64 ndirs = p.read_uleb128();
    for (u64 i = 0; i < ndirs && !p.overrun; ++i) {
      Slice<const u8> name;
      u64 dir;
      const u8* before = p.ptr;
      // An entry that takes no bytes (no formats) would let a count repeat it for ever.
      if (!read_entry(p, fmt, nfmt, h, strings, name, dir) || p.ptr == before) return false;
      dirs_.push(name);
    }
    if (!read_formats(p, fmt, nfmt)) return false;
    u64 nfiles = p.read_uleb128();
    for (u64 i = 0; i < nfiles && !p.overrun; ++i) {
      Slice<const u8> name;
      u64 dir;
      const u8* before = p.ptr;
      // An entry that takes no bytes (no formats) would let a count repeat it for ever.
      if (!read_entry(p, fmt, nfmt, h, strings, name, dir) || p.ptr == before) return false;
      files_.push(File{name, dir});
    }
  }
  if (p.overrun || program > p.end) return false;

  // The program itself.
  ByteReader op{program, p.end};
  auto reset = [&](u64& a, u32& f, u32& l, u32& c) { a = 0; f = 1; l = 1; c = 0; };
  u64 address;
  u32 file, line, column;
  reset(address, file, line, column);
  u32 seq_first = u32(rows_.len());
  // Keeps addresses from falling within a sequence, which the binary search in `find` relies on.
  // Rows with equal addresses are all kept, and the last of them wins there.
  auto emit = [&] {
    if (rows_.len() > seq_first && rows_[rows_.len() - 1].address > address) return;  // out of order: ignore
    rows_.push(LineRow{address, file, line, column});
  };
  // A sequence whose end is not above its first row covers no address, so its rows are dropped
  // again. Moving `seq_first` lets the next sequence start at a lower address without `emit`
  // rejecting it.
  auto end_sequence = [&] {
    u32 count = u32(rows_.len()) - seq_first;
    if (count != 0 && address > rows_[seq_first].address)
      seqs_.push(LineSequence{rows_[seq_first].address, address, seq_first, count});
    else
      rows_.truncate(seq_first);
    seq_first = u32(rows_.len());
  };
  while (op.remaining() != 0 && !op.overrun) {
    u8 opcode = op.read<u8>();
    if (opcode >= opcode_base) {
      // One special opcode advances both address and line, then emits a row. With `opcode_base`
      // 13, `line_base` -5, `line_range` 14 and `min_inst` 1, opcode 33 gives adj 20: address +=
      // 20 / 14 = 1, line += -5 + 20 % 14 = 1.
      unsigned adj = opcode - opcode_base;
      address += u64(adj / line_range) * min_inst;
      line = u32(i64(line) + line_base + i64(adj % line_range));
      emit();
      continue;
    }
    switch (opcode) {
      case 0: {
        u64 len = op.read_uleb128();
        if (op.overrun || len == 0 || len > op.remaining()) goto out;
        ByteReader ext{op.ptr, op.ptr + usize(len)};
        // Skipping the whole instruction before decoding it means an extended opcode not handled
        // below is passed over by its length.
        op.skip(len);
        u8 sub = ext.read<u8>();
        if (sub == DW_LNE_end_sequence) {
          // The end row is emitted too, but `find` never returns it, since its address is the
          // sequence's exclusive end.
          emit();
          end_sequence();
          reset(address, file, line, column);
        } else if (sub == DW_LNE_set_address) {
          // The operand width comes from the instruction length less the opcode byte: a length of
          // 9 gives an 8-byte address.
          address = ext.read_uint(unsigned(len - 1));
        }
        break;
      }
      case DW_LNS_copy: emit(); break;
      case DW_LNS_advance_pc: address += op.read_uleb128() * min_inst; break;
      // Wrapping: a line delta from a corrupt program may be any 64-bit value.
      case DW_LNS_advance_line: line = u32(u64(line) + u64(op.read_sleb128())); break;
      case DW_LNS_set_file: file = u32(op.read_uleb128()); break;
      case DW_LNS_set_column: column = u32(op.read_uleb128()); break;
      case DW_LNS_negate_stmt:
      case DW_LNS_set_basic_block: break;
      // Advances the address as special opcode 255 would, with no line change and no row: with
      // base 13 and range 14 that is 242 / 14 = 17 instructions.
      case DW_LNS_const_add_pc: address += u64((255 - opcode_base) / line_range) * min_inst; break;
      // Unlike the other advances, this operand is not scaled by `min_inst`.
      case DW_LNS_fixed_advance_pc: address += op.read<u16>(); break;
      default:
        // The header's length table tells how many operands an opcode unknown here has, so they
        // can be skipped.
        for (unsigned i = 0; i < lengths[opcode]; ++i) op.read_uleb128();
        break;
    }
  }
out:
  rows_.truncate(seq_first);  // an unfinished sequence has no end address
  // Only the sequences move; they refer to rows by index, so the rows can stay in program order.
  sort::sort_by_key(seqs_.as_mut_slice(), [](const LineSequence& s) { return s.start; });
  return true;
}

Option<LineRow> LineTable::find(u64 address) const {
  // Ends with `lo` as the number of sequences starting at or below the address. With starts 0, 100
  // and 200, address 150 gives 2, so index 1 is tried first, then index 0.
  usize lo = 0, hi = seqs_.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (seqs_[mid].start <= address) lo = mid + 1;
    else hi = mid;
  }
  // Sequences may overlap (code folded away is often left at address 0): try the nearest
  // few that start at or below the address.
  for (usize k = 0; k < 8 && lo > 0; ++k, --lo) {
    const LineSequence& s = seqs_[lo - 1];
    if (address >= s.end) continue;
    const LineRow* rows = rows_.as_ptr() + s.first_row;
    // The same search within the sequence: for rows at 100, 104 and 110, address 106 gives a = 2
    // and so the row at 104.
    usize a = 0, b = s.row_count;
    while (a < b) {
      usize mid = a + (b - a) / 2;
      if (rows[mid].address <= address) a = mid + 1;
      else b = mid;
    }
    if (a == 0) continue;
    return rows[a - 1];
  }
  return None;
}

namespace {
bool absolute(Slice<const u8> p) { return p.len != 0 && p[0] == '/'; }
void push_component(Vec<u8>& out, Slice<const u8> part) {
  if (out.len() != 0 && out[out.len() - 1] != '/') out.push('/');
  out.extend_from_slice(part);
}
}  // namespace

bool LineTable::file_path(u64 index, Slice<const u8> comp_dir, Vec<u8>& out) const {
  // Version 5 counts files from 0; earlier versions from 1.
  if (version_ < 5) {
    if (index == 0) return false;
    --index;
  }
  if (index >= files_.len()) return false;
  const File& f = files_[usize(index)];
  if (absolute(f.name)) {
    out.extend_from_slice(f.name);
    return true;
  }
  Slice<const u8> dir{nullptr, 0};
  if (version_ < 5) {
    // Before version 5 directory 0 is the compilation directory and the table counts from 1. An
    // index out of range leaves `dir` empty, and the name then goes directly below `comp_dir`.
    if (f.dir == 0) dir = comp_dir;
    else if (f.dir <= dirs_.len()) dir = dirs_[usize(f.dir - 1)];
  } else if (f.dir < dirs_.len()) {
    dir = dirs_[usize(f.dir)];
  }
  // The pointer comparison keeps `comp_dir` from being added twice when `dir` already is that
  // slice. With `comp_dir` "/src", directory "lib" and name "a.c" the result is "/src/lib/a.c".
  if (!absolute(dir) && comp_dir.len != 0 && dir.ptr != comp_dir.ptr) out.extend_from_slice(comp_dir);
  if (dir.len != 0) push_component(out, dir);
  push_component(out, f.name);
  return true;
}

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
