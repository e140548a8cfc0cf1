// The address-to-line resolver over the debugging information of one object (and of its
// supplementary file): which functions, inlined into one another, hold an address, and
// the file, line and column at each level.
//
// Built cheaply: the unit headers are listed and the units' address ranges collected
// (from the address-range table where it covers a unit, from the unit's first entry
// otherwise); a unit's abbreviations, functions and line table are read the first time an
// address falls into it, and kept. All reads are bounded; reference chains (origins,
// specifications) are followed at most a fixed number of hops and nesting is bounded, so
// corrupt data gives fewer frames, never a loop.
//
//   Option<Context*> c = Context::make(main_sections, None);
//   (*c)->find_frames(stated_address, visit, &state);   // innermost frame first
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/backtrace_qn/symbolize/dwarf/unit.h"

namespace quon::std::backtrace_qn::symbolize::dwarf {

struct Frame {
  Option<Slice<const u8>> name;
  Option<Slice<const u8>> file;
  Option<u32> line;
  Option<u32> column;
};

using FrameVisit = void (*)(void* ctx, const Frame& frame);

struct UnitData;

struct UnitEntry {
  UnitHeader header;
  UnitData* data;  // read on first use; null until then
  bool failed;     // reading it failed once: never again
};

struct UnitRange {
  u64 begin;
  u64 end;
  u64 max_end;  // the largest end of this and every earlier range (ranges sorted by begin)
  u32 unit;
};

// One file's sections and units.
struct DwarfFile {
  Sections sections;
  alloc::vec::Vec<UnitEntry> units;  // in section order
  // Index of the unit holding the entry at section `offset`, if any.
  Option<usize> unit_at(u64 offset) const;
};

class Context {
 public:
  // None when the main sections hold no readable unit.
  static Option<Context*> make(const Sections& main, Option<Sections> sup,
                               Option<Package> package = None);
  static void destroy(Context* c);

  // Calls `visit` once per frame at `address`, innermost first; returns the count.
  usize find_frames(u64 address, FrameVisit visit, void* ctx);

  DwarfFile main;
  Option<DwarfFile*> sup;
  Option<Package> package;
  alloc::vec::Vec<UnitRange> ranges;
};

}  // namespace quon::std::backtrace_qn::symbolize::dwarf
