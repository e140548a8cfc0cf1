// A unit's line program, run once into a table: address-ordered rows (address, file,
// line, column) grouped in sequences, and the program's directory and file tables, so
// that an address finds its row by binary search and a file index its path. Versions 2
// to 5; bounds-checked, and a malformed program gives an empty or partial table.
//
//   LineTable t;  t.parse(program_section, stmt_list, strings, addr_size);
//   Option<LineRow> row = t.find(address);   t.file_path(row->file, comp_dir, path);
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

struct LineRow {
  u64 address;
  u32 file;
  u32 line;
  u32 column;
};

struct LineSequence {
  u64 start;
  u64 end;  // the end-of-sequence address (exclusive)
  u32 first_row;
  u32 row_count;
};

// Where strings named by offset live: the string section and the line-string section.
struct LineStrings {
  Slice<const u8> str;
  Slice<const u8> line_str;
};

class LineTable {
 public:
  // Runs the program at `offset`; false when the header is unusable (rows read before a
  // fault in the program are kept).
  bool parse(Slice<const u8> section, u64 offset, const LineStrings& strings, u8 addr_size);

  Option<LineRow> find(u64 address) const;
  // Appends the path of file `index` (relative ones below `comp_dir`); false if unknown.
  bool file_path(u64 index, Slice<const u8> comp_dir, alloc::vec::Vec<u8>& out) const;

  usize row_count() const { return rows_.len(); }

 private:
  struct File {
    Slice<const u8> name;
    u64 dir;
  };
  alloc::vec::Vec<LineRow> rows_;
  alloc::vec::Vec<LineSequence> seqs_;  // sorted by start
  alloc::vec::Vec<Slice<const u8>> dirs_;
  alloc::vec::Vec<File> files_;
  u16 version_ = 0;
};

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
