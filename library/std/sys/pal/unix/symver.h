// Pins a reference to a C-library function to the symbol version it first had.
//
// When glibc moves a function (the thread functions moved from libpthread into libc in
// 2.34), the linker binds new references to the new default version, which a C library
// older than the move does not define, so the library would refuse to load there. The old
// version stays defined in every later glibc, so a reference pinned to it loads on old and
// new C libraries alike. On a glibc before the move these functions live in libpthread,
// which the library therefore names as a dependency (a stub on newer glibc).
//
// Use in the one .cpp that calls the function, at file scope:
//
//   QUON_GLIBC_SYMBOL_VERSION(pthread_key_create, "GLIBC_2.0");
#pragma once

#define QUON_GLIBC_SYMBOL_VERSION(name, version) \
  __asm__(".symver " #name "," #name "@" version)
