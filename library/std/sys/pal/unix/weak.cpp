#include "std/sys/pal/unix/weak.h"

#include <elf.h>
#include <link.h>

namespace quon::std::sys::pal::unix::weak {

namespace {

bool equal(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether `path` names the C library: its file name is "libc.so.6".
bool is_c_library(const char* path) {
  const char* file = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/') file = p + 1;
  return equal(file, "libc.so.6");
}

u32 gnu_hash(const char* name) {
  u32 h = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
    h = h * 33 + *p;
  return h;
}

// The parts of one loaded object's dynamic symbol table that a lookup reads.
struct Tables {
  usize base;
  const ElfW(Sym)* symbols = nullptr;
  const char* strings = nullptr;
  const u32* gnu_hash = nullptr;
  const ElfW(Half)* versions = nullptr;  // one entry per symbol
  const ElfW(Verdef)* version_definitions = nullptr;
  usize version_definition_count = 0;
};

struct Query {
  const char* name;
  const char* version;
  bool every_object = false;
  void* found = nullptr;
};

// glibc's loader rewrites these entries of a loaded object into addresses; an object it
// did not relocate (the kernel's) keeps offsets from its load address.
usize address_of(usize base, ElfW(Addr) value) { return value < base ? base + value : value; }

Tables tables_of(const dl_phdr_info* info) {
  Tables t{info->dlpi_addr};
  const ElfW(Dyn)* dynamic = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  if (dynamic == nullptr) return t;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    usize at = address_of(t.base, d->d_un.d_ptr);
    switch (d->d_tag) {
      case DT_SYMTAB: t.symbols = reinterpret_cast<const ElfW(Sym)*>(at); break;
      case DT_STRTAB: t.strings = reinterpret_cast<const char*>(at); break;
      case DT_GNU_HASH: t.gnu_hash = reinterpret_cast<const u32*>(at); break;
      case DT_VERSYM: t.versions = reinterpret_cast<const ElfW(Half)*>(at); break;
      case DT_VERDEF: t.version_definitions = reinterpret_cast<const ElfW(Verdef)*>(at); break;
      case DT_VERDEFNUM: t.version_definition_count = d->d_un.d_val; break;
    }
  }
  return t;
}

// The name of the version whose index is `index`, or null.
const char* version_name(const Tables& t, ElfW(Half) index) {
  const ElfW(Verdef)* d = t.version_definitions;
  for (usize n = t.version_definition_count; d != nullptr && n != 0; --n) {
    if (d->vd_ndx == index) {
      auto* aux = reinterpret_cast<const ElfW(Verdaux)*>(reinterpret_cast<const char*>(d) + d->vd_aux);
      return t.strings + aux->vda_name;
    }
    if (d->vd_next == 0) break;
    d = reinterpret_cast<const ElfW(Verdef)*>(reinterpret_cast<const char*>(d) + d->vd_next);
  }
  return nullptr;
}

// The address of symbol `i` when it is a defined function called `q.name` at `q.version`.
void* match(const Tables& t, u32 i, const Query& q) {
  const ElfW(Sym)& s = t.symbols[i];
  unsigned type = ELF32_ST_TYPE(s.st_info);
  if (s.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC)) return nullptr;
  if (!equal(t.strings + s.st_name, q.name)) return nullptr;
  // The top bit marks a version that only exact requests get, which this is.
  const char* version = version_name(t, ElfW(Half)(t.versions[i] & 0x7fff));
  if (version == nullptr || !equal(version, q.version)) return nullptr;
  usize address = t.base + s.st_value;
  // An indirect function's symbol is its selector, which returns the implementation.
  if (type == STT_GNU_IFUNC) return reinterpret_cast<void* (*)()>(address)();
  return reinterpret_cast<void*>(address);
}

void* find_gnu(const Tables& t, const Query& q) {
  const u32* h = t.gnu_hash;
  u32 bucket_count = h[0], first_hashed = h[1], bloom_words = h[2], bloom_shift = h[3];
  auto* bloom = reinterpret_cast<const ElfW(Addr)*>(h + 4);
  auto* buckets = reinterpret_cast<const u32*>(bloom + bloom_words);
  const u32* chain = buckets + bucket_count;
  if (bucket_count == 0 || bloom_words == 0) return nullptr;

  constexpr u32 WORD_BITS = sizeof(ElfW(Addr)) * 8;
  u32 hash = gnu_hash(q.name);
  ElfW(Addr) word = bloom[(hash / WORD_BITS) % bloom_words];
  ElfW(Addr) mask = (ElfW(Addr)(1) << (hash % WORD_BITS)) |
                    (ElfW(Addr)(1) << ((hash >> bloom_shift) % WORD_BITS));
  if ((word & mask) != mask) return nullptr;

  u32 i = buckets[hash % bucket_count];
  if (i < first_hashed) return nullptr;
  // One chain holds every symbol of this hash, each version of a name on its own.
  for (;; ++i) {
    u32 chain_hash = chain[i - first_hashed];
    if ((chain_hash | 1) == (hash | 1))
      if (void* found = match(t, i, q)) return found;
    if (chain_hash & 1) return nullptr;
  }
}

int visit(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<Query*>(data);
  if (!q->every_object && (info->dlpi_name == nullptr || !is_c_library(info->dlpi_name)))
    return 0;
  Tables t = tables_of(info);
  // glibc's objects carry the GNU hash table; without one, every entry reads as absent
  // and the callers' fallbacks answer.
  if (t.symbols != nullptr && t.strings != nullptr && t.versions != nullptr &&
      t.gnu_hash != nullptr)
    q->found = find_gnu(t, *q);
  // The C library is one object: done after it. Across every object, the first definition
  // in load order wins.
  return !q->every_object || q->found != nullptr ? 1 : 0;
}

void* find(const char* name, const char* version, bool every_object) {
  Query q{name, version, every_object};
  dl_iterate_phdr(visit, &q);
  return q.found;
}

}  // namespace

void* lookup(const char* name, const char* version) { return find(name, version, false); }

void* lookup_global(const char* name, const char* version) { return find(name, version, true); }

}  // namespace quon::std::sys::pal::unix::weak
