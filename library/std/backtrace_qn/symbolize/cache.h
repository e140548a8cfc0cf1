// The process-wide cache behind `resolve`: the loaded objects (listed once, on first use)
// and up to MAPPINGS_CACHE_SIZE mapped objects with their debugging information, most
// recently used first; using a fifth drops the least recently used one. Touched only under
// the backtrace lock. A cache of one's own (`Cache::new_`) and single mappings of a file
// (`create_mapping_for`) are for looking at one object in isolation.
//
//   cache::resolve_in(cache::Cache::with_global(), addr, callback, ctx);
//   Mapping* m = create_mapping_for(path);   symbols_in(*m, stated, 0, addr, cb, ctx);
#pragma once

#include "alloc/vec.h"
#include "std/backtrace_qn/symbolize.h"
#include "std/backtrace_qn/symbolize/libs_dl_iterate_phdr.h"

namespace quon::std::backtrace_qn::symbolize::cache {

inline constexpr usize MAPPINGS_CACHE_SIZE = 4;

using Callback = void (*)(void* ctx, const Symbol& symbol);

struct Mapping;

// The mapping of the object at `path` (or of its separate debug file); null on failure.
Mapping* create_mapping_for(Slice<const u8> path);
void drop_mapping(Mapping* m);

// The symbols of stated address `svma` in a mapping whose object is loaded with `bias`;
// `addr` is the run-time address reported in frames.
void symbols_in(Mapping& m, u64 svma, usize bias, void* addr, Callback callback, void* ctx);

struct CachedMapping {
  usize library;
  Mapping* mapping;  // owned

  CachedMapping(usize l, Mapping* m) : library(l), mapping(m) {}
  CachedMapping(CachedMapping&& o) noexcept : library(o.library), mapping(o.mapping) { o.mapping = nullptr; }
  CachedMapping& operator=(CachedMapping&& o) noexcept {
    ::std::swap(library, o.library);
    ::std::swap(mapping, o.mapping);
    return *this;
  }
  ~CachedMapping();
};

struct Cache {
  alloc::vec::Vec<libs_dl_iterate_phdr::Library> libraries;
  alloc::vec::Vec<CachedMapping> mappings;  // most recently used first

  static Cache new_();
  static Cache& with_global();
};

void resolve_in(Cache& cache, void* addr, Callback callback, void* ctx);

}  // namespace quon::std::backtrace_qn::symbolize::cache
