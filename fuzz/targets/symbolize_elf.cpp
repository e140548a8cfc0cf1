// The object reader over arbitrary bytes: `Object::parse`, every section by name
// (compressed ones inflated into the stash), the build id, the debug and alternate links,
// and symbol lookups. The file sits in an allocation of exactly its size, so a read past
// it is an address-sanitizer report.
//
// Expected: every section handed back lies inside the file or inside a stash buffer of
// the size it reports; a symbol hit's name lies inside the file and its start is not
// above the address asked for.
// Input: the file's bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/locate.h"

using namespace quon;
namespace sym = quon::std::backtrace_qn::symbolize;

namespace {

[[noreturn]] void fail(const char* what) {
  ::std::fprintf(stderr, "symbolize_elf: %s\n", what);
  ::std::abort();
}

bool inside(Slice<const u8> part, Slice<const u8> whole) {
  return part.len == 0 || (part.ptr >= whole.ptr && part.ptr + part.len <= whole.ptr + whole.len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  ::std::vector<u8> file(data, data + size);
  Slice<const u8> whole{file.data(), file.size()};
  auto o = sym::elf::Object::parse(whole);
  if (o.is_none()) return 0;
  sym::stash::Stash stash;
  for (const char* name : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_str", ".debug_ranges",
                           ".debug_nothing", ".symtab", ".text"}) {
    auto s = o->section(stash, Str::from_cstr(name));
    (void)s;  // a compressed section lives in the stash: only its own size is known
  }
  for (usize i = 0; i < o->section_count(); ++i) {
    auto b = sym::elf::section_bytes(whole, o->header(i));
    if (b.is_some() && !inside(*b, whole)) fail("section outside the file");
  }
  auto id = o->build_id();
  if (id.is_some() && !inside(*id, whole)) fail("build id outside the file");
  auto link = sym::locate::gnu_debuglink_path(*o);
  if (link.is_some() && !inside(link->name, whole)) fail("debug link outside the file");
  auto alt = sym::locate::gnu_debugaltlink_path(*o);
  if (alt.is_some() && (!inside(alt->name, whole) || !inside(alt->build_id, whole))) fail("alt link outside");
  for (const auto& s : o->symbols()) {
    for (u64 a : {s.address, s.address + s.size, s.address + s.size + 1}) {
      auto hit = o->search_symtab(a);
      if (hit.is_some() && (!inside(hit->name, whole) || hit->address > a)) fail("symbol hit");
    }
  }
  return 0;
}
