#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alloc/slice.h"
#include "core/slice/sort/stable.h"
#include "core/slice/sort/unstable.h"
#include "support/malloc_spy.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
using quon::Slice;
namespace sort = quon::core::slice::sort;
namespace qslice = quon::alloc::slice;

namespace {

const char ORD_VIOLATION[] =
    "user-provided comparison function does not correctly implement a total order";

// An element of N bytes: a key in the first bytes (the only part the comparison reads)
// and the element's input position in the rest, so that any reordering of equal keys, a
// lost element or a duplicated one shows in the bytes.
template <usize N>
struct Elem {
  static constexpr usize KEY_BYTES = N >= 8 ? 4 : (N + 1) / 2;
  u8 b[N];

  u32 key() const {
    u32 k = 0;
    std::memcpy(&k, b, KEY_BYTES);
    return k;
  }
  static Elem make(u32 key, u32 id) {
    Elem e;
    std::memcpy(e.b, &key, KEY_BYTES);
    for (usize i = KEY_BYTES; i < N; ++i) e.b[i] = u8(id >> (8 * ((i - KEY_BYTES) % 4)));
    return e;
  }
  bool operator==(const Elem& o) const { return std::memcmp(b, o.b, N) == 0; }
  bool operator<(const Elem& o) const { return std::memcmp(b, o.b, N) < 0; }
};

template <usize N>
bool key_less(const Elem<N>& a, const Elem<N>& b) {
  return a.key() < b.key();
}

enum class Pattern {
  Random,
  FewDistinct,
  Sorted,
  Reversed,
  AllEqual,
  Sawtooth,
  OrganPipe,
  RunsAndNoise,  // long ascending runs with random stretches between them
};
constexpr Pattern PATTERNS[] = {Pattern::Random,   Pattern::FewDistinct, Pattern::Sorted,
                                Pattern::Reversed, Pattern::AllEqual,    Pattern::Sawtooth,
                                Pattern::OrganPipe, Pattern::RunsAndNoise};

// Keys of the pattern, fitted to what `key_bytes` bytes hold.
std::vector<u32> pattern_keys(Pattern p, usize n, usize key_bytes, u32 seed) {
  std::mt19937 rng(seed);
  const u32 mask = key_bytes >= 4 ? 0xffffffffu : (1u << (8 * key_bytes)) - 1;
  std::vector<u32> k(n);
  for (usize i = 0; i < n; ++i) {
    switch (p) {
      case Pattern::Random: k[i] = rng(); break;
      case Pattern::FewDistinct: k[i] = rng() % 4; break;
      case Pattern::Sorted: k[i] = u32(i); break;
      case Pattern::Reversed: k[i] = u32(n - i); break;
      case Pattern::AllEqual: k[i] = 7; break;
      case Pattern::Sawtooth: k[i] = u32(i % 97); break;
      case Pattern::OrganPipe: k[i] = u32(i < n / 2 ? i : n - i); break;
      case Pattern::RunsAndNoise: k[i] = (i / 500) % 3 == 2 ? rng() : u32(i); break;
    }
    k[i] &= mask;
  }
  return k;
}

template <usize N>
std::vector<Elem<N>> make_input(Pattern p, usize n, u32 seed) {
  std::vector<u32> keys = pattern_keys(p, n, Elem<N>::KEY_BYTES, seed);
  std::vector<Elem<N>> v;
  for (usize i = 0; i < n; ++i) v.push_back(Elem<N>::make(keys[i], u32(i)));
  return v;
}

template <usize N>
void check_against_standard_sorts(usize max_n) {
  const usize lengths[] = {0, 1, 2, 3, 7, 8, 15, 16, 17, 20, 31, 32, 33, 63, 64, 65, 100, 257,
                           1000, 4097, 20000};
  for (Pattern p : PATTERNS) {
    for (usize n : lengths) {
      if (n > max_n) continue;
      SCOPED_TRACE("element size " + std::to_string(N) + ", pattern " +
                   std::to_string(int(p)) + ", n " + std::to_string(n));
      const std::vector<Elem<N>> input = make_input<N>(p, n, u32(n * 31 + N));

      std::vector<Elem<N>> expect = input;
      std::stable_sort(expect.begin(), expect.end(), key_less<N>);
      std::vector<Elem<N>> got = input;
      qslice::sort_by(Slice<Elem<N>>{got.data(), n}, key_less<N>);
      ASSERT_TRUE(got == expect) << "stable sort differs from std::stable_sort";

      got = input;
      qslice::sort_unstable_by(Slice<Elem<N>>{got.data(), n}, key_less<N>);
      for (usize i = 0; i < n; ++i) ASSERT_EQ(got[i].key(), expect[i].key()) << "at " << i;
      // Nothing lost or duplicated: the same elements, byte for byte.
      std::sort(got.begin(), got.end());
      std::sort(expect.begin(), expect.end());
      ASSERT_TRUE(got == expect) << "unstable sort is not a permutation of its input";
    }
  }
}

TEST(SliceSort, MatchesStandardSortsForElementSizesAndPatterns) {
  check_against_standard_sorts<1>(20000);
  check_against_standard_sorts<2>(20000);
  check_against_standard_sorts<4>(20000);
  check_against_standard_sorts<8>(20000);
  check_against_standard_sorts<12>(20000);
  check_against_standard_sorts<16>(20000);
  check_against_standard_sorts<24>(20000);
  check_against_standard_sorts<32>(20000);
  check_against_standard_sorts<48>(4097);
  check_against_standard_sorts<64>(4097);
  check_against_standard_sorts<100>(4097);
  check_against_standard_sorts<128>(4097);
  check_against_standard_sorts<256>(4097);
}

// Inputs longer than the scratch: unsorted stretches no longer fit it together, so they
// are sorted and merged physically (64-byte elements: the whole input up to 125,000).
TEST(SliceSort, StableSortOfInputsLongerThanItsScratch) {
  for (usize n : {usize(200000), usize(300000)}) {
    for (Pattern p : {Pattern::Random, Pattern::RunsAndNoise, Pattern::FewDistinct}) {
      SCOPED_TRACE("n " + std::to_string(n) + ", pattern " + std::to_string(int(p)));
      const std::vector<Elem<64>> input = make_input<64>(p, n, 5);
      std::vector<Elem<64>> expect = input;
      std::stable_sort(expect.begin(), expect.end(), key_less<64>);
      std::vector<Elem<64>> got = input;
      qslice::sort_by(Slice<Elem<64>>{got.data(), n}, key_less<64>);
      ASSERT_TRUE(got == expect);
    }
  }
}

// The paths random input rarely reaches: the unstable sort's heapsort and the stable
// quicksort's hand-over to the run-merging sort once its recursion limit is spent.
TEST(SliceSort, FallbacksOfTheQuicksortsSortCorrectly) {
  auto less = key_less<8>;
  for (Pattern p : PATTERNS) {
    for (usize n : {usize(33), usize(100), usize(1000)}) {
      SCOPED_TRACE("pattern " + std::to_string(int(p)) + ", n " + std::to_string(n));
      const std::vector<Elem<8>> input = make_input<8>(p, n, 9);
      std::vector<Elem<8>> expect = input;
      std::stable_sort(expect.begin(), expect.end(), less);

      std::vector<Elem<8>> got = input;
      sort::unstable::heapsort::heapsort(Slice<Elem<8>>{got.data(), n}, less);
      for (usize i = 0; i < n; ++i) ASSERT_EQ(got[i].key(), expect[i].key());

      got = input;
      std::vector<Elem<8>> scratch(n + 48);
      sort::stable::quicksort::quicksort(Slice<Elem<8>>{got.data(), n},
                                         Slice<Elem<8>>{scratch.data(), scratch.size()}, 0,
                                         nullptr, less);
      ASSERT_TRUE(got == expect);
    }
  }
}

TEST(SliceSort, SortedAndStrictlyDescendingInputCostNMinusOneComparisons) {
  for (usize n : {usize(0), usize(1), usize(2), usize(3), usize(100), usize(5000),
                  usize(100000)}) {
    for (bool descending : {false, true}) {
      for (bool stable : {false, true}) {
        std::vector<u32> v(n), expect(n);
        for (usize i = 0; i < n; ++i) {
          v[i] = descending ? u32(n - i) : u32(i);
          expect[i] = descending ? u32(i + 1) : u32(i);
        }
        usize calls = 0;
        auto counting = [&](u32 a, u32 b) {
          ++calls;
          return a < b;
        };
        if (stable) {
          qslice::sort_by(Slice<u32>{v.data(), n}, counting);
        } else {
          qslice::sort_unstable_by(Slice<u32>{v.data(), n}, counting);
        }
        EXPECT_EQ(calls, n < 2 ? 0 : n - 1)
            << (stable ? "stable" : "unstable") << (descending ? " descending" : " sorted")
            << " n " << n;
        EXPECT_TRUE(v == expect);
      }
    }
  }
}

TEST(SliceSort, ScratchPlan) {
  struct Row {
    usize n, size;
    usize len;
    bool on_stack;
  };
  const Row rows[] = {
      {10, 24, 170, true},          // the stack buffer holds 170 elements of 24 bytes
      {170, 24, 170, true},         // the whole input, still on the stack
      {171, 24, 171, false},        // one more: the heap
      {400000, 24, 333333, false},  // capped at 8,000,000 bytes ...
      {666666, 24, 333333, false},
      {1000000, 24, 500000, false},  // ... unless half the input needs more
      {1000, 4, 1024, true},
      {4096, 1, 4096, true},
      {10, 256, 48, false},  // the small sort's 48 never fit 4096 bytes of 256-byte elements
      {2, 100000, 48, false},
  };
  for (const Row& r : rows) {
    const sort::stable::ScratchPlan plan = sort::stable::scratch_plan(r.n, r.size);
    EXPECT_EQ(plan.len, r.len) << "n " << r.n << " size " << r.size;
    EXPECT_EQ(plan.on_stack, r.on_stack) << "n " << r.n << " size " << r.size;
  }
}

// The plan is what the sort asks the allocator for.
TEST(SliceSort, StableSortAllocatesThePlannedScratch) {
  struct Row {
    usize n;
    usize heap_bytes;  // 0: no allocation
  };
  for (const Row& r : {Row{170, 0}, Row{171, 171 * 24}, Row{400000, 333333 * 24}}) {
    std::vector<Elem<24>> v = make_input<24>(Pattern::Random, r.n, 3);
    std::vector<usize> sizes;
    sizes.reserve(16);  // no allocation of the test's own while the spy records
    {
      quon_test::MallocSpy spy;
      qslice::sort_by(Slice<Elem<24>>{v.data(), r.n}, key_less<24>);
      for (usize i = 0; i < spy.count(); ++i) {
        if (spy[i].kind != quon_test::AllocCall::Free) sizes.push_back(spy[i].size);
      }
    }
    if (r.heap_bytes == 0) {
      EXPECT_TRUE(sizes.empty()) << "n " << r.n;
    } else {
      EXPECT_EQ(sizes, std::vector<usize>{r.heap_bytes}) << "n " << r.n;
    }
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), key_less<24>));
  }
  // 256-byte elements: even 10 of them get the small sort's 48 slots.
  std::vector<Elem<256>> big = make_input<256>(Pattern::Random, 10, 4);
  std::vector<Elem<256>> expect = big;
  std::stable_sort(expect.begin(), expect.end(), key_less<256>);
  std::vector<usize> sizes;
  sizes.reserve(16);
  {
    quon_test::MallocSpy spy;
    qslice::sort_by(Slice<Elem<256>>{big.data(), 10}, key_less<256>);
    for (usize i = 0; i < spy.count(); ++i) {
      if (spy[i].kind != quon_test::AllocCall::Free) sizes.push_back(spy[i].size);
    }
  }
  EXPECT_EQ(sizes, std::vector<usize>{48 * 256});
  EXPECT_TRUE(big == expect);
}

// An element that counts the live instances of its type, so that a destructor run by the
// sort, or an element lost or duplicated, shows after the sort.
template <usize PAD>
struct Tracked {
  static inline int live = 0;
  u32 key;
  u32 id;
  u8 pad[PAD == 0 ? 1 : PAD];
  Tracked(u32 k, u32 i) : key(k), id(i) { ++live; }
  Tracked(const Tracked& o) : key(o.key), id(o.id) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
};

template <usize PAD>
void check_permutation_after_unwinding_comparison(bool stable) {
  using T = Tracked<PAD>;
  quon::test::PanicCapture cap;
  // Random keys with many equal ones, and ascending runs of 97 (which the stable sort
  // keeps as runs and merges).
  for (auto [n, runs] : {std::pair{usize(20), false}, std::pair{usize(300), false},
                         std::pair{usize(5000), false}, std::pair{usize(300), true},
                         std::pair{usize(5000), true}}) {
    auto make = [n, runs](std::vector<T>& v) {
      std::mt19937 rng{u32(n)};
      for (usize i = 0; i < n; ++i) v.emplace_back(runs ? u32(i % 97) : rng() % 50, u32(i));
    };
    auto run = [stable, n](std::vector<T>& v, auto& less) {
      if (stable) {
        qslice::sort_by(Slice<T>{v.data(), n}, less);
      } else {
        qslice::sort_unstable_by(Slice<T>{v.data(), n}, less);
      }
    };
    // How many comparisons the whole sort makes, so the panics land inside it.
    usize total = 0;
    {
      std::vector<T> v;
      make(v);
      auto counting = [&](const T& a, const T& b) {
        ++total;
        return a.key < b.key;
      };
      run(v, counting);
    }
    for (usize panic_at : {usize(1), usize(9), total / 7, total / 2, total - 1, total}) {
      SCOPED_TRACE((stable ? "stable n " : "unstable n ") + std::to_string(n) +
                   (runs ? " with runs" : "") + ", panic at comparison " + std::to_string(panic_at) + " of " +
                   std::to_string(total));
      std::vector<T> v;
      make(v);
      const int live_before = T::live;
      usize calls = 0;
      auto less = [&](const T& a, const T& b) {
        if (++calls == panic_at) quon::core::panicking::panic("comparison failed"_s, QUON_HERE);
        return a.key < b.key;
      };
      std::string text = cap.caught_text([&] { run(v, less); });
      ASSERT_EQ(text, "comparison failed");
      EXPECT_EQ(T::live, live_before) << "the sort constructed or destroyed elements";
      std::vector<u32> ids;
      for (const T& e : v) ids.push_back(e.id);
      std::sort(ids.begin(), ids.end());
      for (usize i = 0; i < n; ++i) ASSERT_EQ(ids[i], i) << "not a permutation of the input";
    }
  }
}

TEST(SliceSort, UnwindingComparisonLeavesAPermutation) {
  // Small elements: the branch-free partitions and the general small sort; large ones: the
  // swapping partition and insertion.
  check_permutation_after_unwinding_comparison<0>(true);
  check_permutation_after_unwinding_comparison<0>(false);
  check_permutation_after_unwinding_comparison<200>(true);
  check_permutation_after_unwinding_comparison<200>(false);
}

TEST(SliceSort, InconsistentComparisonPanicsWithTheOrdViolation) {
  quon::test::PanicCapture cap;
  // Short inputs meet the check only in the last merge, which writes the slice; longer ones
  // meet it in many merges. Some short ones may get through unnoticed, but whether the sort
  // panics or not, the slice holds its input elements, each once.
  for (bool stable : {true, false}) {
    for (usize n : {usize(7), usize(13), usize(20), usize(1000)}) {
      int panics = 0;
      const u32 seeds = n < 20 ? 40 : 1;
      for (u32 seed = 0; seed < seeds; ++seed) {
        SCOPED_TRACE((stable ? "stable n " : "unstable n ") + std::to_string(n) + ", seed " +
                     std::to_string(seed));
        std::vector<u32> v(n);
        for (usize i = 0; i < n; ++i) v[i] = u32(i * 7919 % n);
        std::mt19937 rng{u32(n) + seed};
        auto random_less = [&](u32, u32) { return (rng() & 1) != 0; };
        auto r = quon::std::panic::catch_unwind([&] {
          if (stable) {
            qslice::sort_by(Slice<u32>{v.data(), n}, random_less);
          } else {
            qslice::sort_unstable_by(Slice<u32>{v.data(), n}, random_less);
          }
        });
        if (r.is_err()) {
          ++panics;
          Str t = quon::std::panicking::payload_as_str(r.err().get());
          EXPECT_EQ(std::string(t.ptr, t.len), ORD_VIOLATION);
        }
        std::sort(v.begin(), v.end());
        for (usize i = 0; i < n; ++i) ASSERT_EQ(v[i], i) << "not a permutation of the input";
      }
      if (n >= 20) {
        EXPECT_EQ(panics, 1) << "n " << n;
      } else {
        EXPECT_GT(panics, 0) << "n " << n;
      }
    }
  }
}

}  // namespace
