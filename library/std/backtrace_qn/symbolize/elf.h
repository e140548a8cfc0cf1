// A view of one 32-bit little-endian ELF file in memory: its sections by name (compressed
// debug sections inflated into the stash), its build id, and its function and object
// symbols sorted by address for lookup. Pure: takes the bytes, needs no OS; every offset
// and size read from the file is checked against the bytes before use.
//
//   Option<Object> o = Object::parse(bytes);
//   Option<Slice<const u8>> info = o->section(stash, ".debug_info");
//   Option<SymtabHit> s = o->search_symtab(address);
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"
#include "std/backtrace_qn/symbolize/stash.h"

namespace quon::std::backtrace_qn::symbolize::elf {

struct SectionHeader {
  u32 name;
  u32 type;
  u32 flags;
  u32 addr;
  u32 offset;
  u32 size;
  u32 link;
  u32 info;
  u32 addralign;
  u32 entsize;
};
static_assert(sizeof(SectionHeader) == 40);

inline constexpr u32 SHT_SYMTAB = 2;
inline constexpr u32 SHT_NOTE = 7;
inline constexpr u32 SHT_NOBITS = 8;
inline constexpr u32 SHT_DYNSYM = 11;
inline constexpr u32 SHF_COMPRESSED = 0x800;

struct ParsedSym {
  u64 address;
  u64 size;
  u32 name;
};

struct SymtabHit {
  u64 address;  // where the symbol starts (stated address)
  Slice<const u8> name;
};

class Object {
 public:
  static Option<Object> parse(Slice<const u8> data);

  // The section's data, inflated when compressed; none when absent or unusable.
  Option<Slice<const u8>> section(stash::Stash& stash, Str name) const;
  Option<Slice<const u8>> build_id() const;
  Option<SymtabHit> search_symtab(u64 address) const;

  Slice<const u8> data() const { return data_; }
  // The kept symbols in address order, and the name of one of them.
  Slice<const ParsedSym> symbols() const { return syms_.as_slice(); }
  Option<Slice<const u8>> symbol_name(const ParsedSym& s) const;
  usize section_count() const { return count_; }
  // The header of section `index` (index < section_count()).
  SectionHeader header(usize index) const;
  // The header of the section named exactly `name`.
  Option<SectionHeader> find(Str name) const;

 private:
  Slice<const u8> data_;
  u32 shoff_ = 0;
  usize count_ = 0;
  Slice<const u8> shstrtab_{nullptr, 0};
  Slice<const u8> strtab_{nullptr, 0};
  alloc::vec::Vec<ParsedSym> syms_;
};

// The bytes of `h`'s data inside `data`, or none when they lie outside it.
Option<Slice<const u8>> section_bytes(Slice<const u8> data, const SectionHeader& h);

}  // namespace quon::std::backtrace_qn::symbolize::elf
