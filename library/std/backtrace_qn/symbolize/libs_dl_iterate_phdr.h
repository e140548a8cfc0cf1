// The loaded objects of the process, as the dynamic loader lists them: each object's path
// (inferred for a main program the loader reports without a name), its program-header
// segments (stated address and length, in header order) and its load bias.
//
//   Vec<Library> libs = native_libraries();
//   for (const Library& l : libs) if (l.contains(address)) ...;
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/backtrace_qn/symbolize/parse_running_mmaps.h"

namespace quon::std::backtrace_qn::symbolize::libs_dl_iterate_phdr {

struct LibrarySegment {
  usize stated_virtual_memory_address;
  usize len;
};

struct Library {
  alloc::vec::Vec<u8> name;
  alloc::vec::Vec<LibrarySegment> segments;
  usize bias;

  // The stated address of run-time address `avma` when a segment of this object holds it.
  Option<usize> avma_to_svma(usize avma) const;
};

// The memory map's entries, or none when it cannot be read or parsed.
alloc::vec::Vec<parse_running_mmaps::MapsEntry> parse_maps(alloc::vec::Vec<u8>& text_storage);

alloc::vec::Vec<Library> native_libraries();

// The main program's path when the loader gives none: the first non-empty pathname of a
// map entry holding `load_address`, else the executable's link; empty when both fail.
alloc::vec::Vec<u8> infer_current_exe(Slice<const parse_running_mmaps::MapsEntry> maps,
                                      usize load_address);

}  // namespace quon::std::backtrace_qn::symbolize::libs_dl_iterate_phdr
