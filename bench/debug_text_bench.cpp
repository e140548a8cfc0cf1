// Debug of text beside Display of the same text, both through core::fmt::write with a
// record built as compiled code builds it ("{:?}" against "{}"), into a buffer sink. The
// texts: short words (the usual Debug field), 4 KiB of ASCII prose and of mixed-script
// prose, all without a character that needs an escape, 4 KiB of escape-heavy text
// (quotes, tabs, newlines, controls, combining marks), and 4 KiB of words in six scripts
// (Latin, Greek, Cyrillic, CJK, Hangul, emoji) where few characters repeat, so most of
// them are looked up in the printable tables. Display is the peer: it copies the
// text once, so the ratio is the cost of looking for escapes. After the runs it prints
// "ratio debug/display <case>: <Debug time / Display time>".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/char/methods.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/write.h"
#include "ratio_reporter.h"

using namespace quon;
using namespace quon::core::fmt;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;

namespace {

using Result = quon::core::fmt::Result;

struct BufSink {
  char* buf;
  usize len = 0;
  Result write_str(Str s) {
    std::memcpy(buf + len, s.ptr, s.len);
    len += s.len;
    return Result::Ok;
  }
};

enum Case { SHORT, ASCII, MIXED, ESCAPES, MANY };

std::vector<std::string> make_texts(Case c) {
  const char* ascii[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog. "};
  const char* mixed[] = {"caf\xC3\xA9 ", "na\xC3\xAFve ", "\xE2\x82\xAC" "5 ", "stra\xC3\x9F" "e ",
                         "\xCE\xB1\xCE\xB2\xCE\xB3 ", "plain ", "\xD0\xB4\xD0\xB0 ",
                         "\xF0\x9F\x98\x80 "};
  const char* escapes[] = {"say \"hi\" ", "a\tb ", "line\n", "C:\\dir ", "\x01\x7f ",
                           "e\xCC\x81 ", "it's ", "\r\n"};
  const char** words = c == MIXED ? mixed : c == ESCAPES ? escapes : ascii;
  std::mt19937 rng(3);
  std::vector<std::string> texts;
  if (c == MANY) {
    // Words of letters drawn from six scripts' blocks, so that few characters repeat.
    const u32 blocks[][2] = {{0xC0, 0x100}, {0x3B1, 0x3CA}, {0x430, 0x450},
                             {0x4E00, 0xA000}, {0xAC00, 0xD7A4}, {0x1F600, 0x1F650}};
    std::string s;
    while (s.size() < 4096) {
      const u32* b = blocks[rng() % 6];
      for (int n = 2 + rng() % 4; n > 0; --n) {
        u32 ch = b[0] + rng() % (b[1] - b[0]);
        u8 buf[4];
        s.append(reinterpret_cast<char*>(buf), quon::core::char_::methods::encode_utf8_raw_unchecked(ch, buf));
      }
      s += ' ';
    }
    texts.push_back(s);
    return texts;
  }
  if (c == SHORT) {
    for (int i = 0; i < 256; ++i) {
      std::string w = words[rng() % 8];
      w += words[rng() % 8];
      w.pop_back();
      texts.push_back(w);
    }
    return texts;
  }
  std::string s;
  while (s.size() < 4096) s += words[rng() % 8];
  texts.push_back(s);
  return texts;
}

template <bool DEBUG>
void BM_text(benchmark::State& state) {
  std::vector<std::string> texts = make_texts(Case(state.range(0)));
  std::vector<Str> strs;
  usize bytes = 0;
  for (const std::string& t : texts) {
    strs.push_back(Str{t.data(), t.size()});
    bytes += t.size();
  }
  std::vector<char> buf(bytes * 10 + 2 * strs.size() + 64);
  for (auto _ : state) {
    BufSink sink{buf.data()};
    for (const Str& s : strs) {
      if constexpr (DEBUG) {
        Args<"{:?}"> a{arg(&s, debug_str)};
        write(as_write(sink), a.get());
      } else {
        Args<"{}"> a{arg(&s, display_str)};
        write(as_write(sink), a.get());
      }
    }
    benchmark::DoNotOptimize(sink.len);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(i64(state.iterations() * bytes));
}

void BM_debug(benchmark::State& s) { BM_text<true>(s); }
void BM_display(benchmark::State& s) { BM_text<false>(s); }
BENCHMARK(BM_debug)->DenseRange(SHORT, MANY);
BENCHMARK(BM_display)->DenseRange(SHORT, MANY);

}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  const char* names[] = {"short words", "ascii 4KiB", "mixed-script 4KiB", "escape-heavy 4KiB",
                         "six scripts, few repeats 4KiB"};
  for (int c = SHORT; c <= MANY; ++c)
    rep.ratio_line(std::string("debug/display ") + names[c], "BM_debug/" + std::to_string(c),
                   "BM_display/" + std::to_string(c));
  return 0;
}
