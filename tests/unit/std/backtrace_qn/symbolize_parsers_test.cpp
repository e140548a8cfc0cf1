// The pure readers under symbolisation: inflate, the memory-map line parser, and the
// object and debugging-information readers fed corrupt copies of a real fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "std/backtrace_qn/symbolize/cache.h"
#include "std/backtrace_qn/symbolize/dwarf/context.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/inflate.h"
#include "std/backtrace_qn/symbolize/parse_running_mmaps.h"
#include "support/symbolize_fixtures.h"

using namespace quon;
using namespace quon_test::symbolize;
namespace sym = quon::std::backtrace_qn::symbolize;

namespace {

::std::vector<u8> unhex(const char* h) {
  ::std::vector<u8> out;
  // Two digits make one byte, so "7801" gives 0x78, 0x01. The loop stops at the terminator, and a
  // lone last digit would be dropped.
  for (; h[0] && h[1]; h += 2) out.push_back(u8(::std::stoi(::std::string(h, 2), nullptr, 16)));
  return out;
}

// size is the exact decompressed length, since the defect test expects one byte more or less to be
// refused.
struct Stream {
  const char* label;
  const char* hex;
  usize size;
  const char* prefix;
};

// zlib streams of a stored, a fixed-code and a dynamic-code block; the Adler-32 check
// inside decompress_zlib vouches for every byte, the prefix for the start.
const Stream STREAMS[] = {
    {"stored", "7801011300ecff68656c6c6f2c2073746f72656420776f726c644757073a", 19, "hello, stored"},
    {"fixed", "78da4b4c4a4e44450a19a93939f90071c10919", 24, "abcabcabcabcabcabc hello"},
    {"dynamic",
     "78da2d4fc91180400cfaa74b8ef4df82045767b22e84436a610290a941be442877e33d24063f1c9c77cf2b46651f1078945105add5"
     "d2cf86ab08e24b96cc1855dd8c06a3c6d937d68e6fc99439dadc89c769e6a883264770898d1517db1fc8da8ac3d6e7f3c7194fe8d68f"
     "556457226b9c659191cfa06d1295be714ec6692eeb9f1fd75c6d91",
     300, "bceadbaaacdbc\nabaacbacaaad"},
};

bool inflate(const ::std::vector<u8>& in, usize out_size, ::std::vector<u8>* out = nullptr) {
  ::std::vector<u8> buf(out_size + 1);
  // The slice given to the decompressor is out_size long, while buf has one byte more, so data()
  // points at real storage even for an empty output.
  bool ok = sym::inflate::decompress_zlib(Slice<const u8>{in.data(), in.size()}, Slice<u8>{buf.data(), out_size});
  // The copy is made on failure too, so a caller must look at the result before using *out.
  if (out) *out = ::std::vector<u8>(buf.begin(), buf.begin() + long(out_size));
  return ok;
}

}  // namespace

TEST(SymbolizeInflate, StreamsOfEveryBlockKind) {
  for (const Stream& s : STREAMS) {
    SCOPED_TRACE(s.label);
    ::std::vector<u8> in = unhex(s.hex), out;
    ASSERT_TRUE(inflate(in, s.size, &out));
    EXPECT_EQ(::std::string(out.begin(), out.begin() + long(::std::strlen(s.prefix))), s.prefix);
  }
}

TEST(SymbolizeInflate, EveryDefectFails) {
  for (const Stream& s : STREAMS) {
    SCOPED_TRACE(s.label);
    ::std::vector<u8> good = unhex(s.hex);
    struct Defect {
      const char* what;
      ::std::vector<u8> in;
      usize size;
    };
    // Flips bits in a copy, so good stays intact for the next row. In the stored stream the header
    // 0x7801 is 30721 = 31 * 991, as zlib requires; with(1, 1) makes it 0x7800, which is no longer
    // a multiple of 31.
    auto with = [&](usize at, u8 x) {
      ::std::vector<u8> v = good;
      v[at] ^= x;
      return v;
    };
    ::std::vector<u8> trailing = good;
    trailing.push_back(0);
    // The first eight rows damage the input and ask for the right size. The last two keep the
    // input good and change only the size asked for, because the output must be filled exactly.
    const Defect defects[] = {
        {"wrong check sum", with(good.size() - 1, 1), s.size},
        {"header check bits", with(1, 1), s.size},
        {"not deflate", with(0, 0x01), s.size},
        {"window too large", with(0, 0x80), s.size},
        {"preset dictionary", with(1, 0x20), s.size},
        {"truncated trailer", ::std::vector<u8>(good.begin(), good.end() - 1), s.size},
        {"truncated stream", ::std::vector<u8>(good.begin(), good.begin() + long(good.size() / 2)), s.size},
        {"trailing bytes", trailing, s.size},
        {"output too small", good, s.size - 1},
        {"output too large", good, s.size + 1},
    };
    for (const Defect& d : defects) EXPECT_FALSE(inflate(d.in, d.size)) << d.what;
  }
  // A single-bit flip of the deflate data is refused nearly always; the few it accepts
  // are flips the format cannot see (a padding bit, a distance that copies equal bytes,
  // or a change the check sum happens to miss, as byte 102 bit 7 here: the reference
  // decompressor accepts that one too). Never a fault, never more than the output.
  ::std::vector<u8> good = unhex(STREAMS[2].hex);
  usize refused = 0, total = 0;
  // Starts after the two header bytes and stops before the four of the check sum, so only deflate
  // data is flipped. total rises once per bit, to 8 * (good.size() - 6).
  for (usize i = 2; i + 4 < good.size(); ++i)
    for (int bit = 0; bit < 8; ++bit, ++total) {
      ::std::vector<u8> v = good;
      v[i] ^= u8(1 << bit);
      if (!inflate(v, STREAMS[2].size)) ++refused;
    }
  // A share is asked for rather than every flip, because some flips decode to the same bytes. With
  // 1000 flips, at least 951 would have to be refused.
  EXPECT_GT(refused, total * 95 / 100);
}

TEST(SymbolizeMaps, LinesAndTheirErrors) {
  namespace pm = sym::parse_running_mmaps;
  struct Case {
    const char* line;
    const char* error;  // null: parses
  };
  // After the two good lines, each row ends one field later than the one before, so the error
  // names the first field missing. The remaining rows have every required field but one malformed:
  // no dash in the range, a non-hex digit, three or five permission letters, or no colon in the
  // device.
  const Case cases[] = {
      {"08048000-08049000 r-xp 00000000 08:01 1234   /usr/bin/my prog", nullptr},
      {"f7f00000-f7f01000 rw-p 00001000 00:00 0", nullptr},
      {"", "Couldn't find address"},
      {"08048000-08049000", "Couldn't find permissions"},
      {"08048000-08049000 r-xp", "Couldn't find offset"},
      {"08048000-08049000 r-xp 0", "Couldn't find dev"},
      {"08048000-08049000 r-xp 0 08:01", "Couldn't find inode"},
      {"0804800008049000 r-xp 0 08:01 1", "Couldn't parse address range"},
      {"0804800x-08049000 r-xp 0 08:01 1", "Couldn't parse hex number"},
      {"08048000-08049000 r-x 0 08:01 1", "insufficient perms"},
      {"08048000-08049000 r-xpp 0 08:01 1", "too many perms"},
      {"08048000-08049000 r-xp zz 08:01 1", "Couldn't parse hex number"},
      {"08048000-08049000 r-xp 0 0801 1", "Couldn't parse dev"},
      {"08048000-08049000 r-xp 0 08:01 q", "Couldn't parse hex number"},
  };
  for (const Case& c : cases) {
    auto r = pm::MapsEntry::from_str(bytes(c.line));
    if (c.error == nullptr) {
      ASSERT_TRUE(r.is_ok()) << c.line;
    } else {
      ASSERT_TRUE(r.is_err()) << c.line;
      // The message is compared as well as the failure, so a line refused for another reason does
      // not pass.
      EXPECT_EQ(::std::string(r.err().ptr, r.err().len), c.error) << c.line;
    }
  }
  ::std::string first = cases[0].line;  // the entry's pathname points into it
  auto e = pm::MapsEntry::from_str(bytes(first)).value();
  EXPECT_EQ(e.start, 0x08048000u);
  EXPECT_EQ(e.limit, 0x08049000u);
  EXPECT_EQ(::std::string(e.perms, 4), "r-xp");
  EXPECT_EQ(e.dev_major, 8u);
  EXPECT_EQ(e.dev_minor, 1u);
  // The inode digits are read as hex like the other numbers, so "1234" is 4660 here.
  EXPECT_EQ(e.inode, 0x1234u);
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(e.pathname.ptr), e.pathname.len), "/usr/bin/my prog");
  // The range is half open: start belongs to the entry, limit is the first address past it.
  EXPECT_TRUE(e.ip_matches(0x08048000));
  EXPECT_FALSE(e.ip_matches(0x08049000));
  // Whole texts: "\r\n" endings are accepted; one bad line spoils the map.
  ::std::string text = ::std::string(cases[0].line) + "\r\n" + cases[1].line + "\n";
  auto all = pm::parse_maps_text(bytes(text));
  ASSERT_TRUE(all.is_ok());
  ASSERT_EQ(all.value().len(), 2u);
  // An exact length of 16 shows that the "\r" was not taken into the pathname.
  EXPECT_EQ(all.value()[0].pathname.len, ::std::string("/usr/bin/my prog").size());
  // The append may move the text's storage, so it comes after the last use of the entries parsed
  // above.
  text += "08048000-08049000 r-xpp 0 08:01 1\n";
  EXPECT_TRUE(pm::parse_maps_text(bytes(text)).is_err());
  // The main program's name falls back to the executable's link when no entry holds it.
  auto name = sym::libs_dl_iterate_phdr::infer_current_exe(Slice<const pm::MapsEntry>{nullptr, 0}, 0x1000);
  EXPECT_NE(name.len(), 0u);
}

namespace {

::std::vector<u8> read_file(const ::std::string& p) {
  ::std::ifstream f(p, ::std::ios::binary);
  // The {} becomes the end-of-stream iterator. A file that cannot be opened gives an empty vector.
  return ::std::vector<u8>((::std::istreambuf_iterator<char>(f)), {});
}

// Parses `bytes` as an object, builds its context and resolves every address of its
// fixture functions; only not crashing (and, in the sanitizer builds, not touching
// anything outside the bytes) is asked.
usize resolve_everything(const ::std::vector<u8>& bytes, const ::std::vector<u32>& addrs) {
  auto o = sym::elf::Object::parse(Slice<const u8>{bytes.data(), bytes.size()});
  // A damaged header may be refused outright, which is a valid outcome and counts as no frames.
  if (o.is_none()) return 0;
  // Declared before the context, so it is still alive when the context is destroyed below.
  sym::stash::Stash stash;
  sym::dwarf::Sections s;
  // A missing or unreadable section becomes an empty slice. That is normal even for good files:
  // DWARF 4 keeps its ranges in .debug_ranges, DWARF 5 in .debug_rnglists.
  auto get = [&](const char* n) {
    auto r = o->section(stash, Str::from_cstr(n));
    return r.is_some() ? *r : Slice<const u8>{nullptr, 0};
  };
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
  (void)o->build_id();
  auto c = sym::dwarf::Context::make(s, None);
  usize frames = 0;
  for (u32 a : addrs) {
    (void)o->search_symtab(a);
    // Only find_frames adds to the count. The symbol-table search runs for its memory accesses
    // alone, so a nonzero result means that the debugging information was read.
    if (c.is_some()) frames += (*c)->find_frames(a, [](void*, const sym::dwarf::Frame&) {}, nullptr);
  }
  // The context is held by plain pointer and has to be destroyed by hand, after the last lookup.
  if (c.is_some()) sym::dwarf::Context::destroy(*c);
  return frames;
}

}  // namespace

TEST(SymbolizeCorrupt, DamagedObjectsGiveFewerFramesNeverAFault) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  for (const char* flags : {"-O2 -gdwarf-5", "-O2 -gdwarf-4 -gz=zlib", "-O0 -gdwarf-4 -gz=zlib-gnu"}) {
    SCOPED_TRACE(flags);
    ::std::string file = build_fixture(dir.path, "libcorrupt", Kind::Shared, flags);
    ASSERT_FALSE(file.empty());
    ::std::vector<u8> good = read_file(file);
    auto o = sym::elf::Object::parse(Slice<const u8>{good.data(), good.size()});
    ASSERT_TRUE(o.is_some());
    ::std::vector<u32> addrs;
    // Every third byte keeps the 300 rounds affordable: a symbol at 0x1000 of size 7 gives 0x1000,
    // 0x1003 and 0x1006. Symbols of size 0 give nothing.
    for (const auto& s : o->symbols())
      for (u64 a = s.address; a < s.address + s.size; a += 3) addrs.push_back(u32(a));
    // The undamaged file must yield frames, or the damaged runs below would exercise nothing.
    ASSERT_GT(resolve_everything(good, addrs), 0u);
    // The debug sections' extents, where damage reaches the readers.
    ::std::vector<::std::pair<usize, usize>> targets;
    for (usize i = 0; i < o->section_count(); ++i) {
      auto h = o->header(i);
      // NOBITS sections have no bytes in the file. Flags of 0 leave out loaded code and data,
      // which carry SHF_ALLOC, but let in the symbol and string tables. Compressed sections have a
      // flag set, hence the second test.
      if (h.size != 0 && h.type != sym::elf::SHT_NOBITS && (h.flags == 0 || (h.flags & sym::elf::SHF_COMPRESSED)))
        targets.push_back({h.offset, h.size});
    }
    ASSERT_FALSE(targets.empty());
    // A fixed seed, reset for each set of flags, makes a failing round repeatable.
    u32 seed = 12345;
    // Steps the generator, wrapping modulo 2^32, and then returns the new state without its low 8
    // bits, which repeat with short periods in such a generator.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; ++round) {
      ::std::vector<u8> bad = good;
      // Neither remainder can divide by zero: targets was asserted non-empty, and sections of size
      // 0 were left out.
      auto [off, len] = targets[rnd() % targets.size()];
      int n = 1 + int(rnd() % 8);
      for (int k = 0; k < n; ++k) {
        usize at = off + rnd() % len;
        // About a third of the writes are 0xff, which makes lengths and offsets huge and sets the
        // continuation bit of a LEB128 number. The rest are arbitrary bytes.
        if (at < bad.size()) bad[at] = u8(rnd() % 3 == 0 ? 0xff : rnd());
      }
      resolve_everything(bad, addrs);
    }
    // The cuts include an empty file, one byte less than the 52-byte ELF32 header, the header
    // alone, and a file short of its last byte.
    for (usize cut : {usize(0), usize(51), usize(52), good.size() / 3, good.size() / 2, good.size() - 1})
      resolve_everything(::std::vector<u8>(good.begin(), good.begin() + long(cut)), addrs);
  }
}

TEST(SymbolizeCorrupt, CompressedSectionClaimingMoreBytesIsUnusable) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ::std::string file = build_fixture(dir.path, "libclaim", Kind::Shared, "-O2 -gdwarf-4 -gz=zlib");
  ASSERT_FALSE(file.empty());
  ::std::vector<u8> bytes = read_file(file);
  auto o = sym::elf::Object::parse(Slice<const u8>{bytes.data(), bytes.size()});
  ASSERT_TRUE(o.is_some());
  auto h = o->find(Str::lit(".debug_info"));
  ASSERT_TRUE(h.is_some());
  // Without this flag the section would not begin with a compression header, and the bytes patched
  // below would be something else.
  ASSERT_TRUE(h->flags & sym::elf::SHF_COMPRESSED);
  sym::stash::Stash stash;
  // The section must decompress before the change, so that a failure below can be put down to the
  // changed size.
  ASSERT_TRUE(o->section(stash, Str::lit(".debug_info")).is_some());
  // The size is tried one too large, one too small and about a gigabyte too large. u32(-1) wraps,
  // so adding it subtracts one: 1000 becomes 999.
  for (i32 delta : {1, -1, 1 << 30}) {
    ::std::vector<u8> bad = bytes;
    // The uncompressed size is the second 4-byte field of the ELF32 compression header, hence
    // offset + 4. It is copied with memcpy because the position need not be aligned.
    u32 size;
    ::std::memcpy(&size, bad.data() + h->offset + 4, 4);
    size += u32(delta);
    ::std::memcpy(bad.data() + h->offset + 4, &size, 4);
    auto b = sym::elf::Object::parse(Slice<const u8>{bad.data(), bad.size()});
    // The object as a whole still parses. The false size shows only when the section is asked for.
    ASSERT_TRUE(b.is_some());
    EXPECT_TRUE(b->section(stash, Str::lit(".debug_info")).is_none()) << delta;
  }
}
