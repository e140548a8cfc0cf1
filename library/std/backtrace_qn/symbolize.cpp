#include "std/backtrace_qn/symbolize.h"

#include "alloc/boxed.h"
#include "alloc/vec.h"
#include "std/backtrace_qn/symbolize/cache.h"
#include "std/backtrace_qn/symbolize/dwarf/context.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/locate.h"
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

namespace cache {

// One mapped object with everything read from it: the file (or its separate debug file),
// its parsed view, the debugging-information context, and the stash that owns what the
// context borrows. Dropping it unmaps and frees all of them.
struct Mapping {
  mmap::Mmap map;
  elf::Object object;
  stash::Stash stash;
  dwarf::Context* context = nullptr;

  Mapping(mmap::Mmap m, elf::Object o) : map(::std::move(m)), object(::std::move(o)) {}
  Mapping(const Mapping&) = delete;
  ~Mapping() {
    if (context != nullptr) dwarf::Context::destroy(context);
  }
};

using MappingBox = alloc::boxed::Box<Mapping>;

// The named section's bytes, or none when the object has no such section.
Slice<const u8> section_or_empty(const elf::Object& o, stash::Stash& stash, const char* name) {
  Option<Slice<const u8>> s = o.section(stash, Str::from_cstr(name));
  return s.is_some() ? *s : Slice<const u8>{nullptr, 0};
}

dwarf::Sections sections_of(const elf::Object& o, stash::Stash& stash) {
  auto get = [&](const char* name) { return section_or_empty(o, stash, name); };
  dwarf::Sections s;
  s.abbrev = get(".debug_abbrev");
  s.addr = get(".debug_addr");
  s.aranges = get(".debug_aranges");
  s.info = get(".debug_info");
  s.line = get(".debug_line");
  s.line_str = get(".debug_line_str");
  s.ranges = get(".debug_ranges");
  s.rnglists = get(".debug_rnglists");
  s.str = get(".debug_str");
  s.str_offsets = get(".debug_str_offsets");
  return s;
}

// Maps and parses one file into a mapping without a context yet.
Option<MappingBox> open_mapping(Slice<const u8> path) {
  Option<mmap::Mmap> map = mmap::Mmap::open(path);
  if (map.is_none()) return None;
  Option<elf::Object> object = elf::Object::parse(map->bytes());
  if (object.is_none()) return None;
  return MappingBox::make(::std::move(*map), ::std::move(*object));
}

// The DWARF package beside the object at `object_path`, its mapping kept in the stash.
Option<dwarf::Package> load_dwarf_pack(Slice<const u8> object_path, stash::Stash& stash) {
  alloc::vec::Vec<u8> path = locate::dwarf_pack_path(object_path);
  Option<mmap::Mmap> map = mmap::Mmap::open(path.as_slice());
  if (map.is_none()) return None;
  Option<elf::Object> o = elf::Object::parse(stash.cache_mmap(::std::move(*map)));
  if (o.is_none()) return None;
  auto get = [&](const char* name) { return section_or_empty(*o, stash, name); };
  dwarf::Package p;
  p.info = get(".debug_info.dwo");
  p.abbrev = get(".debug_abbrev.dwo");
  p.line = get(".debug_line.dwo");
  p.str = get(".debug_str.dwo");
  p.str_offsets = get(".debug_str_offsets.dwo");
  p.rnglists = get(".debug_rnglists.dwo");
  p.cu_index = get(".debug_cu_index");
  if (p.info.len == 0 || p.cu_index.len == 0) return None;
  return p;
}

// Builds the context of `m` from its own sections, an optional supplementary object and
// the DWARF package of the object at `object_path`.
bool attach_context(Mapping& m, const elf::Object* sup, Slice<const u8> object_path) {
  dwarf::Sections main = sections_of(m.object, m.stash);
  Option<dwarf::Sections> sup_sections;
  if (sup != nullptr) sup_sections = sections_of(*sup, m.stash);
  Option<dwarf::Package> package = load_dwarf_pack(object_path, m.stash);
  Option<dwarf::Context*> c = dwarf::Context::make(main, sup_sections, package);
  if (c.is_none()) return false;
  m.context = *c;
  return true;
}

// The supplementary object a file's alternate link names, kept (in the mapping's stash)
// only when its build id is the one the link names.
Option<elf::Object> load_supplementary(Mapping& mapping, Slice<const u8> file_path) {
  Option<locate::AltLink> alt = locate::gnu_debugaltlink_path(mapping.object);
  if (alt.is_none()) return None;
  Option<alloc::vec::Vec<u8>> sup_path = locate::locate_debugaltlink(file_path, *alt);
  if (sup_path.is_none()) return None;
  Option<mmap::Mmap> sm = mmap::Mmap::open(sup_path->as_slice());
  if (sm.is_none()) return None;
  Slice<const u8> bytes = mapping.stash.cache_mmap(::std::move(*sm));
  Option<elf::Object> so = elf::Object::parse(bytes);
  if (so.is_none()) return None;
  Option<Slice<const u8>> id = so->build_id();
  if (id.is_none() || id->len != alt->build_id.len || __builtin_memcmp(id->ptr, alt->build_id.ptr, id->len) != 0)
    return None;
  return so;
}

// Builds the context of `m`, read from the file at `path`, with its supplementary object
// and the package of the object at `object_path`.
bool attach_with_supplementary(Mapping& m, Slice<const u8> path, Slice<const u8> object_path) {
  Option<elf::Object> sup = load_supplementary(m, path);
  return attach_context(m, sup.is_some() ? &*sup : nullptr, object_path);
}

// A separate debug file for the object at `object_path`.
Option<MappingBox> new_debug(Slice<const u8> object_path, Slice<const u8> debug_path) {
  Option<MappingBox> m = open_mapping(debug_path);
  if (m.is_none()) return None;
  if (!attach_with_supplementary(**m, debug_path, object_path)) return None;
  return m;
}

Option<MappingBox> create_mapping(Slice<const u8> path) {
  Option<MappingBox> m = open_mapping(path);
  if (m.is_none()) return None;
  const elf::Object& object = (*m)->object;
  Option<Slice<const u8>> id = object.build_id();
  if (id.is_some()) {
    Option<alloc::vec::Vec<u8>> p = locate::locate_build_id(*id);
    if (p.is_some()) {
      Option<MappingBox> d = new_debug(path, p->as_slice());
      if (d.is_some()) return d;
    }
  }
  Option<locate::DebugLink> link = locate::gnu_debuglink_path(object);
  if (link.is_some()) {
    Option<alloc::vec::Vec<u8>> p = locate::locate_debuglink(path, link->name);
    if (p.is_some()) {
      Option<MappingBox> d = new_debug(path, p->as_slice());
      if (d.is_some()) return d;
    }
  }
  // The object's own information (which may also have been moved in part to a
  // supplementary file); without any, the symbol table still answers.
  attach_with_supplementary(**m, path, path);
  return m;
}

CachedMapping::~CachedMapping() {
  if (mapping != nullptr) MappingBox::from_raw(mapping);
}

Mapping* create_mapping_for(Slice<const u8> path) {
  Option<MappingBox> m = create_mapping(path);
  return m.is_some() ? m->into_raw() : nullptr;
}

void drop_mapping(Mapping* m) { MappingBox::from_raw(m); }

Cache Cache::new_() { return Cache{libs_dl_iterate_phdr::native_libraries(), Vec<CachedMapping>()}; }

namespace {
constinit Cache* MAPPINGS_CACHE = nullptr;
}  // namespace

Cache& Cache::with_global() {
  // Created on first use and never freed: the process keeps it until exit.
  if (MAPPINGS_CACHE == nullptr) MAPPINGS_CACHE = alloc::boxed::Box<Cache>::make(new_()).into_raw();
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
    return m[0].mapping;
  }
  Mapping* created = create_mapping_for(cache.libraries[lib].name.as_slice());
  if (created == nullptr) return nullptr;
  if (m.len() == MAPPINGS_CACHE_SIZE) m.truncate(m.len() - 1);  // drops the least recently used
  m.push(CachedMapping(lib, created));
  move_to_front(m, m.len() - 1);
  return m[0].mapping;
}

struct Frames {
  const elf::Object* object;
  u64 svma;
  void* addr;
  void (*callback)(void*, const Symbol&);
  void* ctx;
};

// A frame without a name of its own takes the symbol-table name for the address.
void report_frame(void* ctx, const dwarf::Frame& f) {
  Frames* st = static_cast<Frames*>(ctx);
  Option<Slice<const u8>> name = f.name;
  if (name.is_none()) {
    Option<elf::SymtabHit> hit = st->object->search_symtab(st->svma);
    if (hit.is_some()) name = hit->name;
  }
  st->callback(st->ctx, Symbol::frame(st->addr, name, f.file, f.line, f.column));
}

void symbols_in(Mapping& m, u64 svma, usize bias, void* addr, Callback callback, void* ctx) {
  Frames st{&m.object, svma, addr, callback, ctx};
  if (m.context != nullptr && m.context->find_frames(svma, report_frame, &st) != 0) return;
  Option<elf::SymtabHit> hit = m.object.search_symtab(svma);
  if (hit.is_some()) {
    void* start = reinterpret_cast<void*>(usize(hit->address) + bias);
    callback(ctx, Symbol::symtab(start, hit->name));
  }
}

void resolve_in(Cache& cache, void* addr, Callback callback, void* ctx) {
  usize avma = reinterpret_cast<usize>(addr);
  for (usize lib = 0; lib < cache.libraries.len(); ++lib) {
    Option<usize> svma = cache.libraries[lib].avma_to_svma(avma);
    if (svma.is_none()) continue;
    Mapping* m = mapping_for_lib(cache, lib);
    if (m != nullptr) symbols_in(*m, *svma, cache.libraries[lib].bias, addr, callback, ctx);
    return;
  }
}

}  // namespace cache

void resolve(void* addr, void (*callback)(void* ctx, const Symbol& symbol), void* ctx) {
  cache::resolve_in(cache::Cache::with_global(), addr, callback, ctx);
}

}  // namespace quon::std::backtrace_qn::symbolize
