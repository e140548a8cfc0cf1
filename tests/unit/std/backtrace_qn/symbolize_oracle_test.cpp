// Symbolisation of fixture objects built here with the test toolchain, against the
// binutils line resolver (`addr2line -a -i -f`, raw names) as the oracle: every byte of
// every function of the fixture, all inline levels, for executables (PIE and not) and
// shared libraries, unoptimised and optimised, DWARF 4 and 5 (also with 64-bit offsets, and
// from a second compiler when installed), uncompressed and with both compressed-section
// forms; then stripped objects, which fall back to the symbol tables.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "std/backtrace_qn/symbolize/cache.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/mmap.h"
#include "support/symbolize_fixtures.h"

using namespace quon;
namespace sym = quon::std::backtrace_qn::symbolize;
using namespace quon_test::symbolize;

namespace {

// Every address inside the fixture's own functions.
::std::vector<u32> fixture_addresses(const ::std::string& file) {
  ::std::vector<u32> out;
  auto m = sym::mmap::Mmap::open(bytes(file));
  if (m.is_none()) return out;
  auto o = sym::elf::Object::parse(m->bytes());
  if (o.is_none()) return out;
  for (const sym::elf::ParsedSym& s : o->symbols()) {
    auto n = o->symbol_name(s);
    if (n.is_none()) continue;
    ::std::string name(reinterpret_cast<const char*>(n->ptr), n->len);
    if (name.find("fixture") == ::std::string::npos || s.size == 0) continue;
    for (u64 a = s.address; a < s.address + s.size; ++a) out.push_back(u32(a));
  }
  return out;
}

struct Build {
  const char* label;
  Kind kind;
  const char* flags;
  const char* compiler = "";  // another C++ compiler, when installed
  // The oracle cannot read some forms (64-bit version-5 line tables, indexed range lists
  // of inlined calls): it then reads a twin built with these flags instead, whose code
  // must be byte for byte the same.
  const char* twin_flags = "";
};

constexpr Build BUILDS[] = {
    {"pie-O0-dwarf4", Kind::Pie, "-O0 -gdwarf-4"},
    {"pie-O2-dwarf5", Kind::Pie, "-O2 -gdwarf-5"},
    {"exe-O2-dwarf4", Kind::NoPie, "-O2 -gdwarf-4"},
    {"exe-O0-dwarf5", Kind::NoPie, "-O0 -gdwarf-5"},
    {"lib-O2-dwarf5", Kind::Shared, "-O2 -gdwarf-5"},
    {"lib-O0-dwarf4", Kind::Shared, "-O0 -gdwarf-4"},
    {"lib-O2-dwarf4-gz", Kind::Shared, "-O2 -gdwarf-4 -gz=zlib"},
    {"pie-O2-dwarf5-gz", Kind::Pie, "-O2 -gdwarf-5 -gz=zlib"},
    {"lib-O2-dwarf4-gzgnu", Kind::Shared, "-O2 -gdwarf-4 -gz=zlib-gnu"},
    {"exe-O2-dwarf5-gzgnu", Kind::NoPie, "-O2 -gdwarf-5 -gz=zlib-gnu"},
    // 64-bit DWARF: 8-byte offsets in every header and offset form.
    {"lib-O2-dwarf5-64", Kind::Shared, "-O2 -gdwarf-5 -gdwarf64", "", "-O2 -gdwarf-5"},
    {"pie-O0-dwarf4-64", Kind::Pie, "-O0 -gdwarf-4 -gdwarf64"},
    // Another compiler's choices: indexed strings and addresses, range-list indices.
    {"clang-lib-O2-dwarf5", Kind::Shared, "-O2 -gdwarf-5", "clang++-16", "-O2 -gdwarf-4"},
    {"clang-pie-O1-dwarf4", Kind::Pie, "-O1 -gdwarf-4", "clang++-16"},
};

}  // namespace

TEST(SymbolizeOracle, EveryAddressMatchesTheOracle) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  for (const Build& b : BUILDS) {
    SCOPED_TRACE(b.label);
    if (*b.compiler && run(::std::string("command -v ") + b.compiler).status != 0) {
      ::std::printf("skipping %s: %s is not installed\n", b.label, b.compiler);
      continue;
    }
    ::std::string file = build_fixture(dir.path, b.label, b.kind, b.flags, "", b.compiler);
    ASSERT_FALSE(file.empty()) << "fixture build failed";
    if (::std::string(b.flags).find("-gz") != ::std::string::npos) {
      // The compressed form must really be there, or the row tests nothing new.
      ::std::string sections = run("readelf -S -W " + file).out;
      bool gnu = ::std::string(b.flags).find("zlib-gnu") != ::std::string::npos;
      if (gnu) {
        ASSERT_NE(sections.find(".zdebug_info"), ::std::string::npos) << sections;
      } else {
        ASSERT_NE(sections.find(" C "), ::std::string::npos) << sections;
      }
    }
    ::std::string oracle_file = file;
    if (*b.twin_flags) {
      oracle_file = build_fixture(dir.path, ::std::string(b.label) + "-twin", b.kind, b.twin_flags, "", b.compiler);
      ASSERT_FALSE(oracle_file.empty());
      auto text = [](const ::std::string& f) { return run("objcopy -O binary -j .text " + f + " /dev/stdout | od -An -tx1").out; };
      ASSERT_EQ(text(file), text(oracle_file)) << "the twin's code differs";
    }
    ::std::vector<u32> addrs = fixture_addresses(file);
    ASSERT_GT(addrs.size(), 20u);
    auto want = addr2line_frames(oracle_file, addrs);
    ASSERT_EQ(want.size(), addrs.size());
    sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(file));
    ASSERT_NE(m, nullptr);
    usize inline_levels = 0, mismatches = 0;
    for (usize i = 0; i < addrs.size(); ++i) {
      ::std::vector<Frame> got = frames_of(*m, addrs[i]);
      if (want[i].size() > 1) ++inline_levels;
      if (got != want[i]) {
        if (++mismatches <= 5)
          ADD_FAILURE() << hex(addrs[i]) << "\n  oracle: " << show(want[i]) << "\n  ours:   " << show(got);
      }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << addrs.size() << " addresses";
    // The optimised builds must exercise the inline tree.
    if (::std::string(b.flags).find("-O2") != ::std::string::npos) {
      EXPECT_GT(inline_levels, 0u);
    }
    sym::cache::drop_mapping(m);
  }
}

TEST(SymbolizeOracle, StrippedObjectsFallBackToSymbolTables) {
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  struct Case {
    const char* label;
    Kind kind;
    const char* strip;  // strip options
  };
  // Without debugging information the full symbol table answers; without that too, the
  // dynamic one (a shared library exports both functions).
  const Case cases[] = {
      {"debug-stripped-pie", Kind::Pie, "--strip-debug"},
      {"debug-stripped-exe", Kind::NoPie, "--strip-debug"},
      {"all-stripped-lib", Kind::Shared, "--strip-all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ::std::string file = build_fixture(dir.path, c.label, c.kind, "-O2 -g");
    ASSERT_FALSE(file.empty());
    u32 entry = symbol_address(file, "fixture_entry");
    u32 loop = symbol_address(file, "_ZN7fixture8loop_sumEi");
    ASSERT_NE(entry, 0u);
    ASSERT_NE(loop, 0u);
    ASSERT_EQ(run(::std::string("strip ") + c.strip + " " + file).status, 0);
    ::std::string sections = run("readelf -S -W " + file).out;
    ASSERT_EQ(sections.find(".debug_info"), ::std::string::npos);
    if (::std::string(c.strip) == "--strip-all") {
      ASSERT_EQ(sections.find(".symtab"), ::std::string::npos);
    }
    sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(file));
    ASSERT_NE(m, nullptr);
    for (auto [addr, name] : {::std::pair{entry, "fixture_entry"}, ::std::pair{loop, "_ZN7fixture8loop_sumEi"}}) {
      ::std::vector<Frame> got = frames_of(*m, addr + 1);
      ASSERT_EQ(got.size(), 1u) << name;
      EXPECT_EQ(got[0].name, name);
      EXPECT_EQ(got[0].file, "");
      EXPECT_EQ(got[0].addr, addr) << "a symbol-table hit reports where the symbol starts";
    }
    sym::cache::drop_mapping(m);
  }
}
