/*
 * Finds the separate files that may hold an object's debug information: by build id, by the file
 * name in a debug link or alternate link section, or by adding a suffix to the object's path. The
 * section readers return names that point into the object's bytes, and the locate functions turn
 * such names into owned paths. Link candidates are returned only if they are regular files, while
 * a path made from a build id or for a DWARF package is returned untested, so the caller must be
 * ready for it to be missing.
 */
#include "std/backtrace_qn/symbolize/locate.h"

#include <atomic>

#include "core/str.h"
#include "std/sys/internal/small_c_string.h"
#include "std/sys/symbolize/unix.h"

namespace quon::std::backtrace_qn::symbolize::locate {

namespace os = sys::symbolize::unix;
using alloc::vec::Vec;

namespace {

Slice<const u8> bytes_of(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), __builtin_strlen(s)}; }

// A failed stat gives none, so is_file and is_dir answer false for a missing path instead of
// reporting an error.
Option<u32> mode_of(Slice<const u8> path) {
  auto r = sys::internal::small_c_string::run_path_with_cstr(path, [](const char* c) { return os::stat_mode(c); });
  if (r.is_err()) return None;
  return r.value();
}

void push(Vec<u8>& v, Slice<const u8> s) { v.extend_from_slice(s); }

bool equal(Slice<const u8> a, Slice<const u8> b) {
  // Two empty slices are equal without calling memcmp, since their pointers may be null.
  return a.len == b.len && (a.len == 0 || __builtin_memcmp(a.ptr, b.ptr, a.len) == 0);
}

// The parent folder of an absolute path ("/a/b" -> "/a", "/a" -> "/").
Option<Slice<const u8>> parent(Slice<const u8> p) {
  usize i = p.len;
  while (i > 0 && p[i - 1] != '/') --i;
  if (i == 0) return None;
  usize end = i - 1;
  // A parent that is the root keeps its slash, so the result is never empty.
  if (end == 0) end = 1;
  return Slice<const u8>{p.ptr, end};
}

// The string up to the first NUL of a section; none when there is no NUL.
Option<Slice<const u8>> until_nul(Slice<const u8> s, usize* used) {
  const void* nul = s.len ? __builtin_memchr(s.ptr, 0, s.len) : nullptr;
  // On this path used is left unwritten, so callers must test the result before reading it.
  if (nul == nullptr) return None;
  *used = usize(static_cast<const u8*>(nul) - s.ptr) + 1;
  return Slice<const u8>{s.ptr, *used - 1};
}

// 0: not yet asked, 1: yes, 2: no.
constinit ::std::atomic<u8> DEBUG_PATH_EXISTS{0};

}  // namespace

bool is_file(Slice<const u8> path) {
  Option<u32> m = mode_of(path);
  return m.is_some() && os::mode_is_file(*m);
}

bool is_dir(Slice<const u8> path) {
  Option<u32> m = mode_of(path);
  return m.is_some() && os::mode_is_dir(*m);
}

Option<Vec<u8>> canonicalize(Slice<const u8> path) {
  auto r = sys::internal::small_c_string::run_path_with_cstr(path, [](const char* c) { return os::canonicalize(c); });
  if (r.is_err()) return None;
  return ::std::move(r.value());
}

bool debug_path_exists() {
  // Relaxed order is enough because the byte guards no other data; threads that race here at worst
  // repeat the check. The answer then holds for the life of the process, even if the folder
  // appears later.
  u8 v = DEBUG_PATH_EXISTS.load(::std::memory_order_relaxed);
  if (v == 0) {
    v = is_dir(bytes_of(DEBUG_PATH)) ? 1 : 2;
    DEBUG_PATH_EXISTS.store(v, ::std::memory_order_relaxed);
  }
  return v == 1;
}

// The first id byte names a folder and the rest the file: root "/r/" with id bytes ab cd ef gives
// "/r/ab/cdef.debug". No slash is added after the root, so it must end with one.
Vec<u8> build_id_path(Slice<const u8> root, Slice<const u8> id) {
  static constexpr char HEX[] = "0123456789abcdef";
  Vec<u8> p;
  push(p, root);
  for (usize i = 0; i < id.len; ++i) {
    p.push(u8(HEX[id[i] >> 4]));
    p.push(u8(HEX[id[i] & 15]));
    if (i == 0) p.push('/');
  }
  push(p, bytes_of(".debug"));
  return p;
}

Option<Vec<u8>> locate_build_id(Slice<const u8> id) {
  // A one-byte id would fill only the folder part and leave no digits for the file name.
  if (id.len < 2 || !debug_path_exists()) return None;
  return build_id_path(bytes_of(BUILD_ID_PATH), id);
}

Option<DebugLink> gnu_debuglink_path(const elf::Object& object) {
  Option<elf::SectionHeader> h = object.find(Str::lit(".gnu_debuglink"));
  if (h.is_none() || h->type == elf::SHT_NOBITS) return None;
  Option<Slice<const u8>> s = elf::section_bytes(object.data(), *h);
  if (s.is_none()) return None;
  usize used;
  Option<Slice<const u8>> name = until_nul(*s, &used);
  if (name.is_none() || name->len == 0) return None;
  // The CRC follows at the next multiple of 4; it is read, not checked.
  usize at = (used + 3) & ~usize(3);
  u32 crc = 0;
  // For the name "foo.debug", used is 10 with the NUL, so the CRC is read at offset 12. A section
  // too short to hold it still yields the link, with a CRC of 0.
  if (at + 4 <= s->len) __builtin_memcpy(&crc, s->ptr + at, 4);
  return DebugLink{*name, crc};
}

// Tries the object's own folder, then its .debug subfolder, then the global debug folder, and
// returns the first regular file. The object path is canonicalized first, so a symlinked object is
// searched for where the real file lives.
Option<Vec<u8>> locate_debuglink(Slice<const u8> object_path, Slice<const u8> name) {
  Option<Vec<u8>> canon = canonicalize(object_path);
  if (canon.is_none()) return None;
  Option<Slice<const u8>> dir = parent(canon->as_slice());
  if (dir.is_none()) return None;
  auto join = [&](Slice<const u8> a, const char* mid, Slice<const u8> b) {
    Vec<u8> p;
    push(p, a);
    if (p.len() == 0 || p[p.len() - 1] != '/') p.push('/');
    push(p, bytes_of(mid));
    push(p, b);
    return p;
  };
  Vec<u8> beside = join(*dir, "", name);
  // A link may name the object's own file, which must not be returned as its separate debug file.
  if (!equal(beside.as_slice(), canon->as_slice()) && is_file(beside.as_slice())) return beside;
  Vec<u8> sub = join(*dir, ".debug/", name);
  if (is_file(sub.as_slice())) return sub;
  if (debug_path_exists()) {
    Vec<u8> global;
    push(global, bytes_of(DEBUG_PATH));
    push(global, *dir);  // keeps its leading "/"
    if (global[global.len() - 1] != '/') global.push('/');
    push(global, name);
    if (is_file(global.as_slice())) return global;
  }
  return None;
}

Option<AltLink> gnu_debugaltlink_path(const elf::Object& object) {
  Option<elf::SectionHeader> h = object.find(Str::lit(".gnu_debugaltlink"));
  if (h.is_none() || h->type == elf::SHT_NOBITS) return None;
  Option<Slice<const u8>> s = elf::section_bytes(object.data(), *h);
  if (s.is_none()) return None;
  usize used;
  Option<Slice<const u8>> name = until_nul(*s, &used);
  if (name.is_none() || name->len == 0) return None;
  // Everything after the name's NUL is the build id, with no padding between them.
  return AltLink{*name, Slice<const u8>{s->ptr + used, s->len - used}};
}

// The name must not be empty, because its first byte is read at once; gnu_debugaltlink_path
// ensures this. Relative names are resolved against the real folder of the debug file, not the
// working directory. When the named file is not there, the build id decides.
Option<Vec<u8>> locate_debugaltlink(Slice<const u8> debug_path, const AltLink& link) {
  if (link.name[0] == '/') {
    if (is_file(link.name)) {
      Vec<u8> p;
      push(p, link.name);
      return p;
    }
  } else {
    Option<Vec<u8>> canon = canonicalize(debug_path);
    if (canon.is_none()) return None;
    Option<Slice<const u8>> dir = parent(canon->as_slice());
    if (dir.is_none()) return None;
    Vec<u8> p;
    push(p, *dir);
    if (p[p.len() - 1] != '/') p.push('/');
    push(p, link.name);
    if (is_file(p.as_slice())) return p;
  }
  return locate_build_id(link.build_id);
}

Vec<u8> dwarf_pack_path(Slice<const u8> path) {
  // The extension is what follows the last '.' of the last component, unless the
  // component starts with it.
  usize slash = path.len;
  while (slash > 0 && path[slash - 1] != '/') --slash;
  usize dot = path.len;
  for (usize i = path.len; i > slash + 1; --i)
    if (path[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  Vec<u8> p;
  push(p, path);
  // The suffix is added to an existing extension and does not replace it: "/a/foo.so" gives
  // "/a/foo.so.dwp", and "/a/foo" gives "/a/foo.dwp".
  if (dot == path.len || dot == slash) {
    if (p.len() != 0 && p[p.len() - 1] != '.') p.push('.');
    push(p, bytes_of("dwp"));
  } else {
    push(p, bytes_of(".dwp"));
  }
  return p;
}

}  // namespace quon::std::backtrace_qn::symbolize::locate
