// One line of the process's memory map ("/proc/self/maps"): address range, permissions,
// offset, device, inode and the pathname (the rest of the line, spaces kept, possibly
// empty). Pure parsing of the text; any malformed field is an error (a fixed internal
// text), which makes the whole map unusable to the caller.
//
//   core::Result<MapsEntry, Str> e = MapsEntry::from_str(line);
//   if (e.is_ok() && e.value().ip_matches(address)) ...e.value().pathname...;
#pragma once

#include "alloc/vec.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize::parse_running_mmaps {

struct MapsEntry {
  usize start;
  usize limit;
  char perms[4];
  u64 offset;
  usize dev_major;
  usize dev_minor;
  usize inode;
  Slice<const u8> pathname;  // a view into the parsed line

  static core::Result<MapsEntry, Str> from_str(Slice<const u8> line);
  bool ip_matches(usize ip) const { return start <= ip && ip < limit; }
};

// Every line of a whole map text ("\r\n" or "\n" line ends); none if any line fails.
core::Result<alloc::vec::Vec<MapsEntry>, Str> parse_maps_text(Slice<const u8> text);

}  // namespace quon::std::backtrace_qn::symbolize::parse_running_mmaps
