/*
 * Finds the run-time address of a symbol in the loaded library by its mangled name. The loader
 * supplies the library's path and load base, and the symbol table in the file supplies the value
 * to add. That table can also list local symbols, which dlsym cannot find. Each failure prints a
 * line and aborts, so callers never get null.
 */
#include "support/library_symbol.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quon_test {

namespace {

constexpr const char OBJECT_NAME[] = "libquonstd.so";

struct Loaded {
  ElfW(Addr) base = 0;
  const char* path = nullptr;
};

[[noreturn]] void fail(const char* what, const char* name) {
  const char prefix[] = "library_symbol: ";
  (void)!write(2, prefix, sizeof prefix - 1);
  (void)!write(2, what, strlen(what));
  (void)!write(2, name, strlen(name));
  (void)!write(2, "\n", 1);
  abort();
}

Loaded find_loaded() {
  Loaded found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // Returning 0 moves on to the next object and 1 ends the search; with no match, path stays
        // null.
        if (info->dlpi_name == nullptr || strstr(info->dlpi_name, OBJECT_NAME) == nullptr)
          return 0;
        auto* l = static_cast<Loaded*>(out);
        l->base = info->dlpi_addr;
        l->path = info->dlpi_name;
        return 1;
      },
      &found);
  return found;
}

}  // namespace

void* library_symbol(const char* mangled_name) {
  Loaded lib = find_loaded();
  if (lib.path == nullptr) fail("object not loaded, looking for ", mangled_name);
  int fd = open(lib.path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) fail("cannot open the object, looking for ", mangled_name);
  void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) fail("cannot map the object, looking for ", mangled_name);
  const auto* file = static_cast<const unsigned char*>(map);
  const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(file);
  const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file + eh->e_shoff);
  void* result = nullptr;
  for (unsigned i = 0; i < eh->e_shnum && result == nullptr; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB) continue;
    const auto* syms = reinterpret_cast<const ElfW(Sym)*>(file + sections[i].sh_offset);
    // The sh_link of a symbol table is the index of the section holding its names.
    const char* names = reinterpret_cast<const char*>(file + sections[sections[i].sh_link].sh_offset);
    size_t count = sections[i].sh_size / sizeof(ElfW(Sym));
    for (size_t k = 0; k < count; ++k) {
      // An undefined entry is a symbol the library only refers to, so it gives no address here.
      if (syms[k].st_shndx == SHN_UNDEF) continue;
      if (strcmp(names + syms[k].st_name, mangled_name) == 0) {
        // Base 0x7f0000400000 and value 0x1230 give 0x7f0000401230. The address lies in the loaded
        // library, not in this mapping, so it outlives the munmap below.
        result = reinterpret_cast<void*>(lib.base + syms[k].st_value);
        break;
      }
    }
  }
  munmap(map, size_t(st.st_size));
  if (result == nullptr) fail("no such symbol in the object's symbol table: ", mangled_name);
  return result;
}

}  // namespace quon_test
