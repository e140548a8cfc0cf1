// Resolving addresses of this test binary itself.
#include "std/backtrace_qn/symbolize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dlfcn.h>

#include "std/backtrace_qn/symbolize/cache.h"
#include "std/sys/backtrace.h"
#include "support/symbolize_fixtures.h"

using namespace quon;
namespace sym = quon::std::backtrace_qn::symbolize;

namespace {

struct Seen {
  ::std::string name;
  ::std::string file;
  // Stays 0 when the symbol has no line number.
  u32 line = 0;
  void* addr = nullptr;
};

::std::vector<Seen> resolve_all(void* addr) {
  ::std::vector<Seen> out;
  // Held until the function returns, so it covers the resolve call and its callbacks.
  auto guard = quon::std::sys::backtrace::lock();
  sym::resolve(
      addr,
      [](void* ctx, const sym::Symbol& s) {
        // The strings are copied out, so the result does not depend on the symbol after the
        // callback ends. The lambda captures nothing and reaches the vector through ctx.
        Seen seen;
        if (auto n = s.name_bytes()) seen.name.assign(reinterpret_cast<const char*>(n->ptr), n->len);
        if (auto f = s.filename_raw()) seen.file.assign(reinterpret_cast<const char*>(f->ptr), f->len);
        seen.line = s.lineno().unwrap_or(0);
        seen.addr = s.addr();
        static_cast<::std::vector<Seen>*>(ctx)->push_back(seen);
      },
      &out);
  return out;
}

}  // namespace

// C linkage keeps the symbol name unmangled, as the test expects it, and noinline keeps a separate
// body whose address can be looked up.
extern "C" [[gnu::noinline]] int quon_symbolize_test_probe(int x) {
  asm volatile("" ::: "memory");
  return x * 3 + 1;
}

TEST(Symbolize, AddressInsideThisBinaryNamesItsFunction) {
  // Cast to char* so that fn + 2 moves by bytes, to a point inside the function and not at its
  // start.
  auto* fn = reinterpret_cast<char*>(&quon_symbolize_test_probe);
  ::std::vector<Seen> got = resolve_all(fn + 2);
  ASSERT_FALSE(got.empty());
  // One address can give several frames when calls were inlined. The last one is the function that
  // really holds the code.
  EXPECT_EQ(got.back().name, "quon_symbolize_test_probe");
  // Built with debugging information (the usual build), the frame also has its place.
  if (quon_test::symbolize::run("readelf -S -W /proc/" + ::std::to_string(::getpid()) + "/exe | grep -q debug_info").status == 0) {
    EXPECT_NE(got.back().file.find("symbolize_test.cpp"), ::std::string::npos) << got.back().file;
    EXPECT_GT(got.back().line, 0u);
  }
}

TEST(Symbolize, AddressOutsideEveryObjectGivesNothing) {
  EXPECT_TRUE(resolve_all(reinterpret_cast<void*>(usize(16))).empty());
}

// Five libraries used in turn: the fifth evicts the least recently used mapping, a hit
// moves its mapping to the front without rebuilding it, and the evicted library is
// rebuilt when used again.
TEST(Symbolize, CacheKeepsFourMappingsMostRecentlyUsedFirst) {
  using namespace quon_test::symbolize;
  if (::std::string why = toolchain_missing(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ::std::vector<void*> entries;
  ::std::vector<void*> handles;
  for (int i = 0; i < 5; ++i) {
    ::std::string lib = build_fixture(dir.path, "libcache" + ::std::to_string(i), Kind::Shared, "-O1 -g");
    ASSERT_FALSE(lib.empty());
    // The five libraries export the same names. RTLD_LOCAL keeps them apart, and dlsym on each
    // handle finds that library's own fixture_entry.
    void* h = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << ::dlerror();
    handles.push_back(h);
    entries.push_back(::dlsym(h, "fixture_entry"));
    ASSERT_NE(entries.back(), nullptr);
  }
  // Created after the libraries are loaded, because its library list is searched for them straight
  // away.
  sym::cache::Cache cache = sym::cache::Cache::new_();
  // The library index of each fixture.
  ::std::vector<usize> index;
  for (int i = 0; i < 5; ++i) {
    ::std::string want = "libcache" + ::std::to_string(i) + ".so";
    for (usize k = 0; k < cache.libraries.len(); ++k) {
      const auto& n = cache.libraries[k].name;
      ::std::string name(reinterpret_cast<const char*>(n.as_ptr()), n.len());
      // Compares the end of the path, and the size test keeps the subtraction from wrapping.
      // Indexes are pushed in fixture order, so index[i] belongs to fixture i.
      if (name.size() >= want.size() && name.compare(name.size() - want.size(), want.size(), want) == 0) index.push_back(k);
    }
  }
  ASSERT_EQ(index.size(), 5u);
  auto use = [&](int i) {
    ::std::vector<Seen> got;
    // Works on the test's own cache, whose contents can then be inspected, and not through
    // sym::resolve.
    sym::cache::resolve_in(cache, static_cast<char*>(entries[usize(i)]) + 1,
                           [](void* ctx, const sym::Symbol& s) {
                             auto n = s.name_bytes();
                             Seen seen;
                             if (n) seen.name.assign(reinterpret_cast<const char*>(n->ptr), n->len);
                             if (auto f = s.filename_raw()) seen.file.assign(reinterpret_cast<const char*>(f->ptr), f->len);
                             static_cast<::std::vector<Seen>*>(ctx)->push_back(seen);
                           },
                           &got);
    EXPECT_FALSE(got.empty());
    if (!got.empty()) {
      EXPECT_EQ(got.back().name, "fixture_entry");
      EXPECT_NE(got.back().file.find("inlined.cpp"), ::std::string::npos);
    }
  };
  // Lists the fixture numbers of the cached mappings, front first, skipping mappings of other
  // libraries.
  auto order = [&] {
    ::std::vector<int> out;
    for (const auto& m : cache.mappings)
      for (int i = 0; i < 5; ++i)
        if (index[usize(i)] == m.library) out.push_back(i);
    return out;
  };
  for (int i = 0; i < 5; ++i) use(i);
  // After 0 to 3 the order is 3, 2, 1, 0. Using 4 puts it in front and drops 0 from the end.
  EXPECT_EQ(order(), (::std::vector<int>{4, 3, 2, 1}));
  // Position 2 holds fixture 2 at this point. Its pointer is kept to compare after the hit.
  sym::cache::Mapping* two = cache.mappings[2].mapping;
  use(2);
  EXPECT_EQ(order(), (::std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(cache.mappings[0].mapping, two) << "a hit must not rebuild the mapping";
  use(0);
  // Fixture 0 had been evicted, so it is built again and pushes out 1, now the least recently
  // used.
  EXPECT_EQ(order(), (::std::vector<int>{0, 2, 4, 3}));
  // Emptied before the handles are closed, so no entry stands for an unloaded library.
  cache.mappings.clear();
  for (void* h : handles) ::dlclose(h);
}
