// The OS calls symbolisation makes: mapping object files read-only, asking what kind of
// file a path names, canonicalising a path, reading a small file whole, reading the
// executable's link, and walking the loaded objects. Each is a thin wrapper; when and why
// to call them is decided in std::backtrace_qn::symbolize.
//
// Paths are NUL-terminated here (callers convert with run_path_with_cstr). A mapping is
// released with `unmap` by its owner.
//
//   io::Result<Mapped> m = map_readonly("/usr/lib/libfoo.so");
//   if (m.is_ok()) { use(m.value().ptr, m.value().len); unmap(m.value()); }
#pragma once

#include "alloc/vec.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::sys::symbolize::unix {

struct Mapped {
  const u8* ptr;
  usize len;
};

// The whole file, mapped private and read-only at offset 0 (the descriptor is closed again).
std::io::Result<Mapped> map_readonly(const char* path);
void unmap(Mapped m);

// The file type bits of what `path` names (following links).
std::io::Result<u32> stat_mode(const char* path);
bool mode_is_dir(u32 mode);
bool mode_is_file(u32 mode);

// The canonical absolute path of `path`, without a terminating NUL.
std::io::Result<alloc::vec::Vec<u8>> canonicalize(const char* path);

// The whole content of a (small, possibly virtual) file.
std::io::Result<alloc::vec::Vec<u8>> read_whole(const char* path);

// The target of the link "/proc/self/exe".
std::io::Result<alloc::vec::Vec<u8>> current_exe();

// One program header of a loaded object, as the loader reports it.
struct ProgramHeader {
  u32 type;
  u32 offset;
  u32 vaddr;
  u32 paddr;
  u32 filesz;
  u32 memsz;
  u32 flags;
  u32 align;
};
static_assert(sizeof(ProgramHeader) == 32);

struct LoadedObject {
  usize addr;                    // the load bias
  const char* name;              // may be null or empty
  const ProgramHeader* headers;  // may be null
  u16 count;
};

// Calls `visit(ctx, object)` for every loaded object in the loader's order, until it
// returns non-zero.
void for_each_loaded_object(int (*visit)(void* ctx, const LoadedObject& object), void* ctx);

}  // namespace quon::std::sys::symbolize::unix
