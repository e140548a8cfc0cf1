// Text handling beside its C peers: UTF-8 validation against a plain bytewise validator
// and memcpy bandwidth, byte search against memchr/memrchr, substring search against
// memmem, case conversion against a towlower/towupper loop. After the run, one ratio line
// per case (quon time / peer time).
#include <benchmark/benchmark.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>
#include <wctype.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "alloc/str.h"
#include "core/slice/memchr.h"
#include "core/str/pattern.h"
#include "core/str/validations.h"
#include "ratio_reporter.h"

namespace {

using quon::Slice;
using quon::Str;
using quon::u8;

constexpr size_t KIB64 = 64 * 1024;
constexpr size_t MIB = 1024 * 1024;

// 64 KiB of text: all ASCII, or prose with a few accented letters and symbols mixed in.
std::string make_text(bool mixed, size_t size) {
  // Each table holds eight entries, matching the rng() % 8 in make_text.
  const char* ascii_words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog\n"};
  // The literals for the euro sign and the sharp s are split because a hex escape takes every hex
  // digit that follows: unsplit, the 5 and the e would be read as part of the escape.
  const char* mixed_words[] = {"caf\xC3\xA9 ", "na\xC3\xAFve ", "\xE2\x82\xAC" "5 ", "stra\xC3\x9F" "e ",
                               "\xCE\xB1\xCE\xB2\xCE\xB3 ", "plain ", "words ", "\xF0\x9F\x98\x80\n"};
  std::string s;
  // The fixed seed yields the same word sequence on each run, so timings from separate runs are
  // taken over identical text.
  std::mt19937 rng(1);
  while (s.size() < size) s += (mixed ? mixed_words : ascii_words)[rng() % 8];
  while (s.size() > size) s.pop_back();
  // Cut back to a character boundary so the text stays valid.
  while (!s.empty() && (u8(s.back()) & 0xC0) == 0x80) s.pop_back();
  // The loop above strips trailing continuation bytes, and this removes their lead byte. A
  // complete character at the end goes too: a final C3 A9 loses both bytes. Mixed text can
  // therefore be up to four bytes shorter than size, while ASCII text keeps the exact length.
  if (!s.empty() && u8(s.back()) >= 0xC0) s.pop_back();
  return s;
}

const std::string& text(bool mixed) {
  // Both texts are built on the first call and live until exit, so the returned reference stays
  // valid. The benchmarks call this before their timed loop, which keeps the construction out of
  // the measurement.
  static const std::string a = make_text(false, KIB64), m = make_text(true, KIB64);
  return mixed ? m : a;
}

// The plain validator a C programmer writes: one byte at a time, the lead byte decides.
bool bytewise_valid(const u8* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    u8 b = p[i];
    size_t w;
    uint32_t c;
    if (b < 0x80) { ++i; continue; }
    // Leads C0 and C1 are left out because they could only encode values below 0x80, so two-byte
    // forms need no overlong check later.
    if (b >= 0xC2 && b <= 0xDF) w = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) w = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) w = 4, c = b & 0x07;
    else return false;
    // i < n holds here, so the subtraction cannot wrap, and the check keeps the p[i + k] reads
    // below inside the buffer.
    if (n - i < w) return false;
    for (size_t k = 1; k < w; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Rejects what the lead byte alone cannot: overlong forms, surrogates and values past
    // 0x10FFFF. E2 82 AC gives 0x2, 0x82, then 0x20AC and passes; ED A0 80 gives 0xD800 and fails.
    if ((w == 3 && c < 0x800) || (w == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
      return false;
    i += w;
  }
  return true;
}

void BM_quon_validate(benchmark::State& state) {
  const std::string& t = text(state.range(0));
  for (auto _ : state) {
    auto r = quon::core::str::validations::run_utf8_validation(reinterpret_cast<const u8*>(t.data()), t.size());
    benchmark::DoNotOptimize(r.is_ok());
  }
  // Counts t.size() rather than KIB64, since the mixed text may be slightly shorter.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
void BM_bytewise_validate(benchmark::State& state) {
  const std::string& t = text(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(bytewise_valid(reinterpret_cast<const u8*>(t.data()), t.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
void BM_memcpy(benchmark::State& state) {
  const std::string& t = text(state.range(0));
  // Allocated and zeroed once, ahead of the loop, so that only the copy is timed.
  std::vector<char> dst(t.size());
  for (auto _ : state) {
    memcpy(dst.data(), t.data(), t.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}

// Byte search over 64 KiB with the byte only at the far end.
std::vector<u8>& haystack64() {
  static std::vector<u8> h = [] {
    std::vector<u8> v(KIB64, 'a');
    // One marker at each end serves both directions; each benchmark leaves out the end where its
    // search starts, so the whole window has to be scanned.
    v.front() = 'z';
    v.back() = 'z';
    return v;
  }();
  return h;
}
void BM_quon_memchr(benchmark::State& state) {
  std::vector<u8>& h = haystack64();
  // Skipping the first byte hides the front marker, leaving the only match at the last of 65535
  // bytes.
  Slice<const u8> s{h.data() + 1, h.size() - 1};
  for (auto _ : state) benchmark::DoNotOptimize(quon::core::slice::memchr::memchr('z', s));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_memchr(benchmark::State& state) {
  std::vector<u8>& h = haystack64();
  for (auto _ : state) benchmark::DoNotOptimize(memchr(h.data() + 1, 'z', h.size() - 1));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_quon_memrchr(benchmark::State& state) {
  std::vector<u8>& h = haystack64();
  // Dropping the last byte hides the back marker, so the backward search runs down to index 0.
  Slice<const u8> s{h.data(), h.size() - 1};
  for (auto _ : state) benchmark::DoNotOptimize(quon::core::slice::memchr::memrchr('z', s));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_memrchr(benchmark::State& state) {
  std::vector<u8>& h = haystack64();
  for (auto _ : state) benchmark::DoNotOptimize(memrchr(h.data(), 'z', h.size() - 1));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}

// Substring search over 1 MiB of mixed prose; the needle occurs once, at the end.
// Case 0: a short-period needle; case 1: a long-period one.
struct SearchCase {
  std::string haystack, needle;
};
const SearchCase& search_case(int which) {
  // Valid indices are 0 and 1 only, the values the registrations pass through Arg.
  static const SearchCase cases[2] = {
      [] {
        // The repeated "ab" run differs from its own pattern only in the closing "ac". That c
        // occurs once in the needle, so no second match can overlap the one at the end.
        SearchCase c{make_text(true, MIB), "abababababababababac"};
        c.haystack += c.needle;
        return c;
      }(),
      [] {
        // The final k appears nowhere else in the needle, so no shorter prefix is also a suffix
        // and the period is the full 20 bytes.
        SearchCase c{make_text(true, MIB), "needle in a haystack"};
        c.haystack += c.needle;
        return c;
      }(),
  };
  return cases[which];
}
void BM_quon_find(benchmark::State& state) {
  const SearchCase& c = search_case(int(state.range(0)));
  Str h{c.haystack.data(), c.haystack.size()}, n{c.needle.data(), c.needle.size()};
  for (auto _ : state) {
    // A new searcher is made on every pass so that each search starts from the beginning. Its
    // construction is timed too, just as memmem receives the bare needle on each call.
    auto m = quon::core::str::pattern::StrSearcher::new_(h, n).next_match();
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.haystack.size()));
}
void BM_memmem(benchmark::State& state) {
  const SearchCase& c = search_case(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(memmem(c.haystack.data(), c.haystack.size(), c.needle.data(), c.needle.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.haystack.size()));
}

// Case conversion of 4 KiB: ASCII (0) or mixed script (1).
const std::string& case_text(int mixed) {
  static const std::string a = make_text(false, 4096), m = make_text(true, 4096);
  return mixed ? m : a;
}
void BM_quon_to_lowercase(benchmark::State& state) {
  const std::string& t = case_text(int(state.range(0)));
  for (auto _ : state) {
    // The result is created and destroyed inside the loop, so its buffer handling is part of the
    // time; the peer likewise builds a new vector per pass.
    quon::String s = quon::alloc::str::to_lowercase(Str{t.data(), t.size()});
    benchmark::DoNotOptimize(s.as_ptr());
  }
}
void BM_quon_to_uppercase(benchmark::State& state) {
  const std::string& t = case_text(int(state.range(0)));
  for (auto _ : state) {
    quon::String s = quon::alloc::str::to_uppercase(Str{t.data(), t.size()});
    benchmark::DoNotOptimize(s.as_ptr());
  }
}
// The peer: the text decoded to wide characters once (outside the loop), then mapped one
// character at a time into a new buffer, as a C program using the wide-character API does.
template <wint_t (*Map)(wint_t)>
void towcase_loop(benchmark::State& state) {
  // Must come before mbstowcs and the mapping calls: both follow LC_CTYPE, and a program starts in
  // the "C" locale.
  setlocale(LC_CTYPE, "C.UTF-8");
  const std::string& t = case_text(int(state.range(0)));
  // A character takes at least one byte, so the byte count is enough wide slots, plus one for the
  // terminator that n leaves out.
  std::vector<wchar_t> wide(t.size() + 1);
  size_t n = mbstowcs(wide.data(), t.c_str(), wide.size());
  for (auto _ : state) {
    std::vector<wchar_t> out(n);
    // The mapping is strictly one to one, so out needs exactly n slots; a sharp s cannot expand to
    // two letters here.
    for (size_t i = 0; i < n; ++i) out[i] = wchar_t(Map(wint_t(wide[i])));
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_towlower(benchmark::State& state) { towcase_loop<towlower>(state); }
void BM_towupper(benchmark::State& state) { towcase_loop<towupper>(state); }

// Each Arg value becomes a name suffix, /0 or /1, which the lookups in main rely on.
BENCHMARK(BM_quon_validate)->Arg(0)->Arg(1);
BENCHMARK(BM_bytewise_validate)->Arg(0)->Arg(1);
// Only the ASCII text is copied, as the cost of memcpy depends on length and not on content.
BENCHMARK(BM_memcpy)->Arg(0);
BENCHMARK(BM_quon_memchr);
BENCHMARK(BM_memchr);
BENCHMARK(BM_quon_memrchr);
BENCHMARK(BM_memrchr);
BENCHMARK(BM_quon_find)->Arg(0)->Arg(1);
BENCHMARK(BM_memmem)->Arg(0)->Arg(1);
BENCHMARK(BM_quon_to_lowercase)->Arg(0)->Arg(1);
BENCHMARK(BM_towlower)->Arg(0)->Arg(1);
BENCHMARK(BM_quon_to_uppercase)->Arg(0)->Arg(1);
BENCHMARK(BM_towupper)->Arg(0)->Arg(1);


}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  // On failure the program exits with status 1 before any ratio line is requested.
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  // The last two strings must match the registered names, suffix included, with the quon case
  // first as the numerator.
  rep.ratio("bytewise", "validate ascii 64KiB", "BM_quon_validate/0", "BM_bytewise_validate/0");
  rep.ratio("bytewise", "validate mixed 64KiB", "BM_quon_validate/1", "BM_bytewise_validate/1");
  // Reuses the ASCII validation time from above, this time set against plain copying of the same
  // text.
  rep.ratio("memcpy", "validate ascii 64KiB", "BM_quon_validate/0", "BM_memcpy/0");
  rep.ratio("memchr", "64KiB", "BM_quon_memchr", "BM_memchr");
  rep.ratio("memrchr", "64KiB", "BM_quon_memrchr", "BM_memrchr");
  rep.ratio("memmem", "short period 1MiB", "BM_quon_find/0", "BM_memmem/0");
  rep.ratio("memmem", "long period 1MiB", "BM_quon_find/1", "BM_memmem/1");
  rep.ratio("towlower", "ascii 4KiB", "BM_quon_to_lowercase/0", "BM_towlower/0");
  rep.ratio("towlower", "mixed 4KiB", "BM_quon_to_lowercase/1", "BM_towlower/1");
  rep.ratio("towupper", "ascii 4KiB", "BM_quon_to_uppercase/0", "BM_towupper/0");
  rep.ratio("towupper", "mixed 4KiB", "BM_quon_to_uppercase/1", "BM_towupper/1");
  return 0;
}
