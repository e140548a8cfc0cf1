/*
 * Checks the demangler as a whole: which symbols count as names, what becomes of their suffixes,
 * and how output is limited and written. A symbol is wrapped in a Str view, dm::demangle turns it
 * into a value that can be displayed whether or not it was recognised, and the display function
 * writes that value piece by piece into a sink. try_demangle answers the separate question of
 * recognition. One name built from nested back-references serves the tests of the size limit, of a
 * refusing sink and of allocation.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <vector>

#include "support/malloc_spy.h"
#include "quonc_demangle/demangle.h"

using namespace quon_test;
namespace dm = quon::quonc_demangle;

namespace {

// The view points into sym, so the string must stay alive until the value has been formatted.
std::string shown(const std::string& sym, bool alternate = false) {
  const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
  return format_with(dm::display_demangle, d, Opts{.alternate = alternate});
}

bool recognised(const std::string& sym) {
  return dm::try_demangle(Str{sym.data(), sym.size()}).is_ok();
}

TEST(Demangle, SuffixesAndTextThatIsNoName) {
  struct Row {
    std::string sym;
    const char* shown;
    bool recognised;
  };
  // In these rows a ".llvm." tail is cut only when upper-case hex digits or "@" follow it to the
  // end: "1234ABCD" goes, while "1234abcd" stays as an ordinary suffix.
  const Row rows[] = {
      {"_ZN3foo3barE.llvm.1234ABCD", "foo::bar", true},
      {"_ZN3foo3barE.llvm.12@34", "foo::bar", true},
      {"_ZN3foo3barE.llvm.1234abcd", "foo::bar.llvm.1234abcd", true},
      {"_ZN3fooE.llvm.AB.llvm.CD", "foo.llvm.AB.llvm.CD", true},  // the first ".llvm." counts
      {"_ZN3foo3barE.cold", "foo::bar.cold", true},
      {"_ZN3foo3barE.isra.0", "foo::bar.isra.0", true},
      {"_RNvC3foo3bar.cold.1", "foo::bar.cold.1", true},
      {"_ZN3foo3barE hello", "_ZN3foo3barE hello", false},
      {"_ZN3foo3barEx", "_ZN3foo3barEx", false},      // not after a "."
      {"_ZN3foo3barE.a b", "_ZN3foo3barE.a b", false},
      {"_RNvC3foo3barxyz", "_RNvC3foo3barxyz", false},
      {"foo.llvm.ABC", "foo", false},  // cut even where nothing else is recognised
      {"main", "main", false},
      {"", "", false},
      {"_R", "_R", false},
      {"_Rx", "_Rx", false},
      {"Rust", "Rust", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(shown(r.sym), r.shown) << r.sym;
    EXPECT_EQ(recognised(r.sym), r.recognised) << r.sym;
  }
}

TEST(Demangle, DebugIsDisplayAndTheFormattersOptionsStayOutside) {
  const std::string sym = "_ZN3foo3bar17h0123456789abcdefE.cold";
  const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
  EXPECT_EQ(format_with(dm::debug_demangle, d, Opts{}), "foo::bar::h0123456789abcdef.cold");
  // The alternate form drops the hash element but keeps the suffix behind it.
  EXPECT_EQ(format_with(dm::debug_demangle, d, Opts{.alternate = true}), "foo::bar.cold");
  // Width and fill are the caller's business: the name is written as it is.
  EXPECT_EQ(format_with(dm::display_demangle, d, Opts{.fill = '*', .width = 60}),
            "foo::bar::h0123456789abcdef.cold");
}

// A name that expands to 2^24 copies of "(u8, u8, u8, u8)" through back-references.
std::string exploding_name() {
  std::string inner = "INvC1a1fThhhhE";
  // Offset of the "T" that opens "ThhhhE", counted from just after "_R", as back-references count.
  size_t previous = 8;
  for (int i = 0; i < 24; ++i) {
    const size_t here = inner.size();
    const auto ref = [](size_t p) {
      std::string digits;
      // Base 62, where a lone "_" means zero, so p is written as p - 1: 8 gives "B7_" and 14 gives
      // "Bd_". p must be at least 1, or the subtraction wraps.
      for (size_t v = p - 1; v != 0 || digits.empty(); v /= 62)
        digits.insert(digits.begin(),
                      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 62]);
      return "B" + digits + "_";
    };
    // Each round pairs two references to the previous tuple, doubling the expansion while the name
    // grows by a few characters.
    inner += "T" + ref(previous) + ref(previous) + "E";
    previous = here;
  }
  return "_R" + inner + "E";
}

TEST(Demangle, SizeLimit) {
  const std::string sym = exploding_name() + ".cold";
  ASSERT_TRUE(recognised(sym));
  const std::string out = shown(sym);
  // The suffix still follows the marker, so the bound below allows for both on top of MAX_SIZE.
  const std::string tail = "{size limit reached}.cold";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_LE(out.size(), dm::MAX_SIZE + tail.size());
  EXPECT_GT(out.size(), dm::MAX_SIZE / 2);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(out.rfind("a::f::<(u8, u8, u8, u8), ((u8, u8, u8, u8), (u8, u8, u8, u8)), ", 0), 0u);
}

TEST(Demangle, ASinkThatRefusesIsAnError) {
  const std::string names[] = {"_ZN3foo3barE", "_RNvC3foo3bar", "main", exploding_name()};
  for (const std::string& sym : names) {
    const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
    for (int k = 0; k < 3; ++k) {
      RecordingSink sink;
      sink.fail_at = k;
      Formatter f(sink.ref());
      const Result r = dm::display_demangle(&d, &f);
      // "main" is one write: only its first can be refused.
      if (sym == "main" && k > 0) continue;
      EXPECT_EQ(r, Result::Err) << sym << " refused at write " << k;
      // A refusal has to surface as the error, not pass for an exhausted size limit.
      EXPECT_EQ(sink.out.find("{size limit reached}"), std::string::npos);
    }
  }
}

// A sink into memory reserved beforehand, so that nothing but the code under test could
// allocate while the spy watches.
struct FixedSink {
  std::vector<char>* buf;
  size_t len = 0;
  Result write_str(Str s) {
    // A piece that does not fit is refused whole, before any byte is copied. len never passes the
    // buffer's size, so the subtraction cannot wrap.
    if (buf->size() - len < s.len) return Result::Err;
    for (size_t i = 0; i < s.len; ++i) (*buf)[len + i] = s.ptr[i];
    len += s.len;
    return Result::Ok;
  }
};

TEST(Demangle, NothingAllocates) {
  const std::string names[] = {
      "_ZN27_$LT$T$u20$as$u20$Trait$GT$3foo17h0123456789abcdefE.llvm.1234ABCD",
      "_RNvMC3fooNtC3foo3Bar3new",
      "_RINvC1a1fFG0_RL1_hRL0_hEuKRe61cc81_KVNtC1a3FooS1xm1_1yb0_EE",
      "_RNvC3foou30Proprostnemluvesky_uyb24dma41a",
      "_RNvC3foou4a_BC",
      "_RINvC3BA_1fB4_E",
      exploding_name(),
      "no name at all",
  };
  // The spare 64 bytes leave room for the 20-character limit marker.
  std::vector<char> buf(dm::MAX_SIZE + 64);
  for (const std::string& sym : names) {
    for (bool alternate : {false, true}) {
      FixedSink sink{&buf};
      Opts o;
      o.alternate = alternate;
      Formatter f(as_write(sink), o.options());
      Result r;
      {
        // The spy lives only around demangling and display; the sink and formatter are built
        // before it.
        MallocSpy spy;
        const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
        r = dm::display_demangle(&d, &f);
        EXPECT_EQ(spy.count(), 0u) << sym;
      }
      EXPECT_EQ(r, Result::Ok) << sym;
      EXPECT_GT(sink.len, 0u) << sym;
    }
  }
}

}  // namespace
