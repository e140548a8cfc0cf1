// Hides the C library from the library's lookup of optional entries: the program that
// includes this header (in one source file) defines `dl_iterate_phdr` itself, which the
// lookup then reaches instead of the C library's. It forwards every object, except the C
// library while `hide_libc::enabled` is set, counting each one it hid in `hide_libc::hidden`.
// The program defines `enabled` with its starting value.
//
// The names are compared by hand, not with the C library's string functions: the
// sanitizer runtime walks the objects before its own replacements of those functions are
// ready.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace hide_libc {

extern bool enabled;
inline unsigned long long hidden = 0;

inline bool is_libc(const char* path) {
  if (path == nullptr) return false;
  const char* base = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/') base = p + 1;
  const char want[] = "libc.so.6";
  for (size_t i = 0; i < sizeof want; ++i)
    if (base[i] != want[i]) return false;
  return base != path;
}

struct Forward {
  int (*callback)(dl_phdr_info*, size_t, void*);
  void* data;
};

inline int forward_unless_hidden(dl_phdr_info* info, size_t size, void* data) {
  auto* f = static_cast<Forward*>(data);
  if (enabled && is_libc(info->dlpi_name)) {
    ++hidden;
    return 0;
  }
  return f->callback(info, size, f->data);
}

}  // namespace hide_libc

extern "C" int dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data) {
  using Iterate = int (*)(int (*)(dl_phdr_info*, size_t, void*), void*);
  static Iterate next = reinterpret_cast<Iterate>(dlsym(RTLD_NEXT, "dl_iterate_phdr"));
  hide_libc::Forward f{callback, data};
  return next(hide_libc::forward_unless_hidden, &f);
}
