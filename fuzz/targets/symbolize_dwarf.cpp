// The debugging-information readers over arbitrary sections: unit headers and
// abbreviation tables (through `Context::make`), the DIE walk, name references and range
// lists and split units found through a package's unit index (through `find_frames`), and
// line programs (`LineTable::parse` and lookups). Each
// section sits in an allocation of exactly its size, so a read past one is an
// address-sanitizer report; corrupt references must not loop (the run's time limit
// catches that).
//
// Expected: every frame's name and file bytes are readable (they are copied here).
// Input: [lengths of info, abbrev, line, str, addr, ranges, rnglists, str_offsets,
//         aranges: u16 each] [address count u8, addresses u32 each] [sections' bytes...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "std/backtrace_qn/symbolize/dwarf/context.h"
#include "std/backtrace_qn/symbolize/dwarf/line.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace dw = quon::std::backtrace_qn::symbolize::dwarf;

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  u16 lengths[9];
  for (u16& l : lengths) l = in.take<u16>();
  usize naddr = in.below(16);
  u32 addrs[16];
  for (usize i = 0; i < naddr; ++i) addrs[i] = in.take<u32>();
  ::std::vector<u8> parts[9];
  Slice<const u8> s[9];
  for (int i = 0; i < 9; ++i) {
    Slice<const u8> b = in.bytes(lengths[i]);
    parts[i].assign(b.ptr, b.ptr + b.len);
    s[i] = parts[i].empty() ? Slice<const u8>{nullptr, 0} : Slice<const u8>{parts[i].data(), parts[i].size()};
  }
  dw::Sections sec;
  sec.info = s[0];
  sec.abbrev = s[1];
  sec.line = s[2];
  sec.str = s[3];
  sec.line_str = s[3];
  sec.addr = s[4];
  sec.ranges = s[5];
  sec.rnglists = s[6];
  sec.str_offsets = s[7];
  sec.aranges = s[8];
  ::std::string sink;
  auto visit = [](void* ctx, const dw::Frame& f) {
    auto* out = static_cast<::std::string*>(ctx);
    if (f.name.is_some()) out->append(reinterpret_cast<const char*>(f.name->ptr), f.name->len);
    if (f.file.is_some()) out->append(reinterpret_cast<const char*>(f.file->ptr), f.file->len);
  };
  // The same bytes serve as the supplementary file and as the package (the address-range
  // bytes doubling as its unit index).
  dw::Package pk;
  pk.info = sec.info;
  pk.abbrev = sec.abbrev;
  pk.line = sec.line;
  pk.str = sec.str;
  pk.str_offsets = sec.str_offsets;
  pk.rnglists = sec.rnglists;
  pk.cu_index = sec.aranges;
  auto c = dw::Context::make(sec, sec, pk);
  if (c.is_some()) {
    for (usize i = 0; i < naddr; ++i) (*c)->find_frames(addrs[i], visit, &sink);
    for (const dw::UnitRange& r : (*c)->ranges) (*c)->find_frames(r.begin, visit, &sink);
    dw::Context::destroy(*c);
  }
  for (u8 asize : {u8(4), u8(8)}) {
    dw::LineTable t;
    t.parse(sec.line, 0, dw::LineStrings{sec.str, sec.line_str}, asize);
    alloc::vec::Vec<u8> path;
    for (usize i = 0; i < naddr; ++i) {
      auto row = t.find(addrs[i]);
      if (row.is_some()) t.file_path(row->file, Slice<const u8>{nullptr, 0}, path);
    }
  }
  return 0;
}
