#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "core/slice/memchr.h"

using namespace quon;
namespace mc = core::slice::memchr;

namespace {

using Search = Option<usize> (*)(u8, Slice<const u8>);

// Three pages, the outer two inaccessible: a text that starts right after the first or
// ends right before the last faults on any read past its own bytes.
class GuardedPages {
 public:
  GuardedPages() {
    page_ = usize(sysconf(_SC_PAGESIZE));
    base_ = static_cast<u8*>(
        mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
  }
  ~GuardedPages() { munmap(base_, 3 * page_); }
  u8* after_front_guard(usize offset) { return base_ + page_ + offset; }
  u8* before_back_guard(usize offset, usize len) { return base_ + 2 * page_ - offset - len; }

 private:
  usize page_;
  u8* base_;
};

Option<usize> naive_first(u8 x, const u8* p, usize n) {
  for (usize i = 0; i < n; ++i)
    if (p[i] == x) return i;
  return None;
}
Option<usize> naive_last(u8 x, const u8* p, usize n) {
  for (usize i = n; i > 0; --i)
    if (p[i - 1] == x) return i - 1;
  return None;
}

::std::string show(Option<usize> o) { return o ? ::std::to_string(*o) : "none"; }

struct Case {
  const char* name;
  Search search;
  bool forward;
};
const Case CASES[] = {
    {"memchr", mc::memchr, true},
    {"memchr_aligned", mc::memchr_aligned, true},
    {"memchr_words", mc::detail::memchr_words, true},
    {"memrchr", mc::memrchr, false},
    {"memrchr_words", mc::detail::memrchr_words, false},
};

// Every length 0..300 at every offset 0..15 from a guard page on the near and far side:
// no match, and a match at every position (with x filling the rest of the text beyond the
// match, so a search that returns a later or earlier x is caught).
TEST(ByteSearch, EveryLengthAndAlignmentBesideAGuardPage) {
  GuardedPages pages;
  const u8 x = 0x80, filler = 0x7F;  // differ only in the high bit and lowest bits
  for (const Case& c : CASES)
    for (int side = 0; side < 2; ++side)
      for (usize off = 0; off < 16; ++off)
        for (usize len = 0; len <= 300; ++len) {
          u8* p = side == 0 ? pages.after_front_guard(off) : pages.before_back_guard(off, len);
          Slice<const u8> t{p, len};
          ::std::memset(p, filler, len);
          ASSERT_TRUE(c.search(x, t).is_none()) << c.name << " off " << off << " len " << len;
          for (usize k = 0; k < len; ++k) {
            ::std::memset(p, filler, len);
            if (c.forward)
              ::std::memset(p + k, x, len - k);
            else
              ::std::memset(p, x, k + 1);
            Option<usize> got = c.search(x, t);
            ASSERT_TRUE(got.is_some() && *got == k)
                << c.name << " side " << side << " off " << off << " len " << len << " at " << k
                << " got " << show(got);
          }
        }
}

TEST(ByteSearch, AgreesWithNaiveSearchOnRandomBytes) {
  std::mt19937 rng(11);
  alignas(16) u8 buf[600];
  for (int round = 0; round < 20000; ++round) {
    // Few distinct values, so matches are frequent and near each other.
    for (u8& b : buf) b = u8(rng() % 5 * 61);
    usize off = rng() % 32, len = rng() % 520;
    u8 x = u8(rng() % 6 * 61);
    const u8* p = buf + off;
    Slice<const u8> t{p, len};
    ASSERT_EQ(show(mc::memchr(x, t)), show(naive_first(x, p, len))) << off << "+" << len;
    ASSERT_EQ(show(mc::memrchr(x, t)), show(naive_last(x, p, len))) << off << "+" << len;
  }
}

}  // namespace
