// Finding the files an object's debugging information may live in: the separate debug
// file named by the build id below "/usr/lib/debug/.build-id/", the file a debug link
// names (beside the object, in its ".debug" folder, or below "/usr/lib/debug"), the
// supplementary file a debug file's alternate link names, and the DWARF package beside
// the object. Whether "/usr/lib/debug" is a folder is asked once per process.
//
//   Option<Vec<u8>> p = locate_build_id(id);      // ".../ab/cdef.debug" for ab cd ef
//   Option<DebugLink> l = gnu_debuglink_path(object);
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/backtrace_qn/symbolize/elf.h"

namespace quon::std::backtrace_qn::symbolize::locate {

inline constexpr char DEBUG_PATH[] = "/usr/lib/debug";
inline constexpr char BUILD_ID_PATH[] = "/usr/lib/debug/.build-id/";

bool debug_path_exists();

// The build-id path for `id`, without checking that it exists; none for ids shorter
// than 2 bytes or when there is no debug folder.
Option<alloc::vec::Vec<u8>> locate_build_id(Slice<const u8> id);
// The same path below any root, for tests and for the folder check's sake.
alloc::vec::Vec<u8> build_id_path(Slice<const u8> root, Slice<const u8> id);

struct DebugLink {
  Slice<const u8> name;  // up to the first NUL
  u32 crc;
};
Option<DebugLink> gnu_debuglink_path(const elf::Object& object);
Option<alloc::vec::Vec<u8>> locate_debuglink(Slice<const u8> object_path, Slice<const u8> name);

struct AltLink {
  Slice<const u8> name;
  Slice<const u8> build_id;
};
Option<AltLink> gnu_debugaltlink_path(const elf::Object& object);
Option<alloc::vec::Vec<u8>> locate_debugaltlink(Slice<const u8> debug_path, const AltLink& link);

// The package path of an object: its extension replaced by the old one + ".dwp", or
// "dwp" added when it has none.
alloc::vec::Vec<u8> dwarf_pack_path(Slice<const u8> object_path);

bool is_file(Slice<const u8> path);
bool is_dir(Slice<const u8> path);
Option<alloc::vec::Vec<u8>> canonicalize(Slice<const u8> path);

}  // namespace quon::std::backtrace_qn::symbolize::locate
