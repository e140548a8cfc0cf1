// Resolving addresses of this test binary itself.
#include "std/backtrace_qn/symbolize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "std/sys/backtrace.h"

using namespace quon;
namespace sym = quon::std::backtrace_qn::symbolize;

namespace {

struct Seen {
  ::std::string name;
  ::std::string file;
  u32 line = 0;
  void* addr = nullptr;
};

::std::vector<Seen> resolve_all(void* addr) {
  ::std::vector<Seen> out;
  auto guard = quon::std::sys::backtrace::lock();
  sym::resolve(
      addr,
      [](void* ctx, const sym::Symbol& s) {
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

extern "C" [[gnu::noinline]] int quon_symbolize_test_probe(int x) {
  asm volatile("" ::: "memory");
  return x * 3 + 1;
}

TEST(Symbolize, AddressInsideThisBinaryNamesItsFunction) {
  auto* fn = reinterpret_cast<char*>(&quon_symbolize_test_probe);
  ::std::vector<Seen> got = resolve_all(fn + 2);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().name, "quon_symbolize_test_probe");
}

TEST(Symbolize, AddressOutsideEveryObjectGivesNothing) {
  EXPECT_TRUE(resolve_all(reinterpret_cast<void*>(usize(16))).empty());
}
