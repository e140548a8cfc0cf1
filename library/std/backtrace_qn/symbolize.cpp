#include "std/backtrace_qn/symbolize.h"

#include "alloc/boxed.h"
#include "alloc/vec.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/libs_dl_iterate_phdr.h"
#include "std/backtrace_qn/symbolize/mmap.h"
#include "std/backtrace_qn/symbolize/stash.h"

namespace quon::std::backtrace_qn::symbolize {

using alloc::vec::Vec;
using libs_dl_iterate_phdr::Library;

Option<Slice<const u8>> Symbol::name_bytes() const { return name_; }
Option<Slice<const u8>> Symbol::filename_raw() const { return file_; }
Option<u32> Symbol::lineno() const { return line_; }
Option<u32> Symbol::colno() const { return column_; }
void* Symbol::addr() const { return addr_; }

Symbol Symbol::frame(void* addr, Option<Slice<const u8>> name, Option<Slice<const u8>> file,
                     Option<u32> line, Option<u32> column) {
  Symbol s;
  s.addr_ = addr;
  s.name_ = name;
  s.file_ = file;
  s.line_ = line;
  s.column_ = column;
  return s;
}

Symbol Symbol::symtab(void* addr, Slice<const u8> name) {
  Symbol s;
  s.addr_ = addr;
  s.name_ = name;
  return s;
}

namespace {

// One mapped object with everything read from it.
struct Mapping {
  mmap::Mmap map;
  elf::Object object;
  stash::Stash stash;
};

Option<alloc::boxed::Box<Mapping>> create_mapping(Slice<const u8> path) {
  Option<mmap::Mmap> map = mmap::Mmap::open(path);
  if (map.is_none()) return None;
  Option<elf::Object> object = elf::Object::parse(map->bytes());
  if (object.is_none()) return None;
  return alloc::boxed::Box<Mapping>::make(Mapping{::std::move(*map), ::std::move(*object), stash::Stash()});
}

constexpr usize MAPPINGS_CACHE_SIZE = 4;

struct CachedMapping {
  usize library;
  alloc::boxed::Box<Mapping> mapping;
};

struct Cache {
  Vec<Library> libraries;
  Vec<CachedMapping> mappings;  // most recently used first
};

constinit Cache* MAPPINGS_CACHE = nullptr;

Cache& with_global() {
  // Created on first use and never freed: the process keeps it until exit.
  if (MAPPINGS_CACHE == nullptr)
    MAPPINGS_CACHE = alloc::boxed::Box<Cache>::make(Cache{libs_dl_iterate_phdr::native_libraries(),
                                                          Vec<CachedMapping>()})
                         .into_raw();
  return *MAPPINGS_CACHE;
}

// Moves entry i to the front, keeping the order of the others.
void move_to_front(Vec<CachedMapping>& m, usize i) {
  for (usize j = i; j > 0; --j) ::std::swap(m[j], m[j - 1]);
}

Mapping* mapping_for_lib(Cache& cache, usize lib) {
  Vec<CachedMapping>& m = cache.mappings;
  for (usize i = 0; i < m.len(); ++i) {
    if (m[i].library != lib) continue;
    move_to_front(m, i);
    return m[0].mapping.get();
  }
  Option<alloc::boxed::Box<Mapping>> created = create_mapping(cache.libraries[lib].name.as_slice());
  if (created.is_none()) return nullptr;
  if (m.len() == MAPPINGS_CACHE_SIZE) m.truncate(m.len() - 1);  // drops the least recently used
  m.push(CachedMapping{lib, ::std::move(*created)});
  move_to_front(m, m.len() - 1);
  return m[0].mapping.get();
}

}  // namespace

void resolve(void* addr, void (*callback)(void* ctx, const Symbol& symbol), void* ctx) {
  Cache& cache = with_global();
  usize avma = reinterpret_cast<usize>(addr);
  for (usize lib = 0; lib < cache.libraries.len(); ++lib) {
    Option<usize> svma = cache.libraries[lib].avma_to_svma(avma);
    if (svma.is_none()) continue;
    Mapping* m = mapping_for_lib(cache, lib);
    if (m == nullptr) return;
    Option<elf::SymtabHit> hit = m->object.search_symtab(*svma);
    if (hit.is_some()) {
      void* start = reinterpret_cast<void*>(usize(hit->address) + cache.libraries[lib].bias);
      callback(ctx, Symbol::symtab(start, hit->name));
    }
    return;
  }
}

}  // namespace quon::std::backtrace_qn::symbolize
