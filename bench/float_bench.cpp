// Float text against its peers, in the same run: shortest Display/Debug of f64 and f32
// through core::fmt::write as compiled code calls it (peers std::to_chars, {fmt},
// double-conversion), fixed and exponent precision (peer snprintf), and parsing (peers
// fast_float, std::from_chars, strtod). Each benchmark handles one batch of 1024 inputs
// per iteration. After the runs it prints "ratio quon/<peer> <case>: <quon time / peer
// time>" (below 1 is faster than the peer).
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/fmt/float.h"
#include "core/fmt/format_args.h"
#include "core/fmt/write.h"
#include "core/num/dec2flt.h"
#include "ratio_reporter.h"

using namespace quon;
using namespace quon::core::fmt;
namespace fl = quon::core::fmt::float_;
namespace d2f = quon::core::num::dec2flt;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;

namespace {

constexpr usize BATCH = 1024;
// Room for the longest text made here: a shortest f64 takes at most 24 characters, as in
// "-1.2345678901234567e-308", and the 17-digit fixed case at most 23, as in "-1003." and 17
// decimals.
constexpr usize BUF = 64;

// Takes the place of a stack line buffer for core::fmt::write. It keeps len <= cap, so cap - len
// cannot wrap below zero, and it cuts off text that does not fit while still reporting Ok.
struct BufSink {
  char* buf;
  usize cap;
  usize len = 0;
  Result write_str(Str s) {
    usize n = s.len <= cap - len ? s.len : cap - len;
    std::memcpy(buf + len, s.ptr, n);
    len += n;
    return Result::Ok;
  }
  Result write_char(u32 c) {
    // One byte per character, which holds for ASCII, the only characters a decimal number needs.
    if (len < cap) buf[len++] = char(c);
    return Result::Ok;
  }
};

// Inputs shared by all engines of a case. They are empty until prepare() runs, and only read after
// that.
std::vector<double> g_f64_random, g_f64_short, g_f64_fixed, g_f64_everyday;
std::vector<float> g_f32_random, g_f32_short;
std::vector<std::string> g_text_short, g_text_shortest, g_text_20, g_text_800;

void prepare() {
  // The fixed seed gives the same inputs on every run, so ratios from different runs can be
  // compared. Adding or moving a draw changes every value drawn after it.
  std::mt19937_64 rng(2026);
  while (g_f64_random.size() < BATCH) {
    // Random bits rather than a random number: every exponent is equally likely, and negative and
    // subnormal values occur too. NaNs and infinities are thrown away and drawn again, so the list
    // still ends with BATCH entries, which the loop below relies on when it indexes it.
    u64 b = rng();
    double v;
    std::memcpy(&v, &b, 8);
    if (std::isfinite(v)) g_f64_random.push_back(v);
  }
  while (g_f32_random.size() < BATCH) {
    u32 b = u32(rng());
    float v;
    std::memcpy(&v, &b, 4);
    if (std::isfinite(v)) g_f32_random.push_back(v);
  }
  for (usize i = 0; i < BATCH; ++i) {
    // Short decimals: up to 6 digits with up to 3 after the point.
    double v = double(rng() % 1000000) / std::pow(10.0, double(rng() % 4));
    // For example 123456 drawn with a divisor of 10^3 gives 123.456. The f32 list holds the same
    // number rounded to float.
    g_f64_short.push_back(v);
    g_f32_short.push_back(float(v));
    // The draw runs from -1000000 to 999999, so the quotients stay within about 1003 on either
    // side of zero. Dividing by 997 leaves decimals that rarely end, so fixed precision has real
    // rounding to do.
    g_f64_fixed.push_back(double(i64(rng() % 2000000) - 1000000) / 997.0);
    // Everyday magnitudes: 1e-3 up to 1e9 with every significand bit random, so nearly
    // all need 16 or 17 digits.
    g_f64_everyday.push_back(std::pow(10.0, double(rng() % 1200000) / 100000.0 - 3.0) *
                             (1.0 + double(rng() >> 12) / 4503599627370496.0) / 2.0);
    char buf[900];
    // The number of decimals is a fresh draw, so the text may be a rounding of v: 123.456 with one
    // decimal becomes "123.5".
    std::snprintf(buf, sizeof buf, "%.*f", int(rng() % 4), v);
    g_text_short.push_back(buf);
    // to_chars writes no terminator, so the string is built from the range that ends at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, g_f64_random[i]);
    g_text_shortest.emplace_back(buf, r.ptr);
    std::string t20;
    // The first digit is never 0, so all 20 digits are significant. The point then goes in at
    // position 1 to 19, leaving a digit on each side, and the exponent runs from -20 to 19.
    for (int k = 0; k < 20; ++k) t20 += char('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
    t20.insert(1 + rng() % 19, ".");
    g_text_20.push_back(t20 + "e" + std::to_string(int(rng() % 40) - 20));
    // One digit before the point and 799 after it make 800 significant digits. With sign, point
    // and exponent that is at most 807 characters, which fits buf.
    std::snprintf(buf, sizeof buf, "%.799e", g_f64_random[i]);
    g_text_800.push_back(buf);
  }
}

// ---- formatting: each returns the bytes produced for the whole batch.

template <class T, Result (*Fn)(const void*, Formatter*)>
usize quon_fmt(const std::vector<T>& in) {
  usize total = 0;
  char buf[BUF];
  for (const T& v : in) {
    // The sink is new for each value, so every text starts again at the front of buf and sink.len
    // is the length of that one text.
    Args<"{}"> a{arg(&v, Fn)};
    BufSink sink{buf, BUF};
    benchmark::DoNotOptimize(write(as_write(sink), a.get()));
    total += sink.len;
  }
  return total;
}
template <class T, Result (*Fn)(const void*, Formatter*), u16 P>
usize quon_fmt_prec(const std::vector<T>& in) {
  usize total = 0;
  char buf[BUF];
  for (const T& v : in) {
    // The ".*" form takes its precision from the argument list, ahead of the value, so the order
    // of these two entries matters.
    Args<"{:.*}"> a{format_args::count(P), arg(&v, Fn)};
    BufSink sink{buf, BUF};
    benchmark::DoNotOptimize(write(as_write(sink), a.get()));
    total += sink.len;
  }
  return total;
}
template <class T>
usize to_chars_fmt(const std::vector<T>& in) {
  usize total = 0;
  char buf[BUF];
  for (const T& v : in) total += usize(std::to_chars(buf, buf + BUF, v).ptr - buf);
  return total;
}
template <class T>
usize fmt_fmt(const std::vector<T>& in) {
  usize total = 0;
  char buf[BUF];
  // size is the length of the whole text, even if it had been cut at BUF.
  for (const T& v : in) total += fmt::format_to_n(buf, BUF, "{}", v).size;
  return total;
}
template <class T>
usize dc_fmt(const std::vector<T>& in) {
  const auto& conv = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  usize total = 0;
  char buf[BUF];
  for (const T& v : in) {
    double_conversion::StringBuilder sb(buf, BUF);
    // A float must take the single-precision call: widened to double, 0.1f would come out as
    // 0.10000000149011612 instead of 0.1.
    if constexpr (sizeof(T) == 4)
      conv.ToShortestSingle(v, &sb);
    else
      conv.ToShortest(v, &sb);
    total += usize(sb.position());
  }
  return total;
}
template <const char* Conv>
usize snprintf_fmt(const std::vector<double>& in) {
  usize total = 0;
  char buf[BUF];
  for (double v : in) total += usize(std::snprintf(buf, BUF, Conv, v));
  return total;
}
// Named arrays because a string literal cannot be a template argument, which snprintf_fmt needs.
constexpr char PCT_6F[] = "%.6f";
constexpr char PCT_17F[] = "%.17f";
constexpr char PCT_E[] = "%e";

// ---- parsing: each returns a sum of the values' bits so nothing is skipped.

u64 bits(double v) {
  u64 b;
  std::memcpy(&b, &v, 8);
  return b;
}
usize quon_parse(const std::vector<std::string>& in) {
  u64 sum = 0;
  for (const std::string& s : in) {
    auto r = d2f::from_str_f64(s.data(), s.size());
    sum += bits(r.value());
  }
  return usize(sum);
}
usize fast_float_parse(const std::vector<std::string>& in) {
  u64 sum = 0;
  for (const std::string& s : in) {
    // The returned status is not looked at: v is set because prepare() builds only well-formed
    // numbers.
    double v;
    fast_float::from_chars(s.data(), s.data() + s.size(), v);
    sum += bits(v);
  }
  return usize(sum);
}
usize from_chars_parse(const std::vector<std::string>& in) {
  u64 sum = 0;
  for (const std::string& s : in) {
    double v;
    std::from_chars(s.data(), s.data() + s.size(), v);
    sum += bits(v);
  }
  return usize(sum);
}
usize strtod_parse(const std::vector<std::string>& in) {
  u64 sum = 0;
  // strtod takes no length and stops at the terminator, hence c_str().
  for (const std::string& s : in) sum += bits(std::strtod(s.c_str(), nullptr));
  return usize(sum);
}

// ---- the cases: the quon engine first, then its peers.

struct Engine {
  const char* name;
  usize (*run)();
};
// The engine at index 0 is the reference: parsers_agree() compares the others with it, and main
// divides its time by theirs.
struct Case {
  const char* name;
  std::vector<Engine> engines;
};

// Fixes function and input list at compile time, so that cases over different element types all
// fit the plain usize (*)() in Engine. Only the list's address is fixed; its contents are read at
// each call.
template <class T, usize (*Fn)(const std::vector<T>&), const std::vector<T>* In>
usize bind() {
  return Fn(*In);
}

// Built on the first call and kept until exit, so the references that callers hold into it stay
// valid.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"f64_shortest_random_debug",
       {{"quon", &bind<double, &quon_fmt<double, &fl::debug_f64>, &g_f64_random>},
        {"to_chars", &bind<double, &to_chars_fmt<double>, &g_f64_random>},
        {"fmt", &bind<double, &fmt_fmt<double>, &g_f64_random>},
        {"double_conversion", &bind<double, &dc_fmt<double>, &g_f64_random>}}},
      {"f64_shortest_short_display",
       {{"quon", &bind<double, &quon_fmt<double, &fl::display_f64>, &g_f64_short>},
        {"to_chars", &bind<double, &to_chars_fmt<double>, &g_f64_short>},
        {"fmt", &bind<double, &fmt_fmt<double>, &g_f64_short>},
        {"double_conversion", &bind<double, &dc_fmt<double>, &g_f64_short>}}},
      {"f64_shortest_everyday_display",
       {{"quon", &bind<double, &quon_fmt<double, &fl::display_f64>, &g_f64_everyday>},
        {"to_chars", &bind<double, &to_chars_fmt<double>, &g_f64_everyday>},
        {"fmt", &bind<double, &fmt_fmt<double>, &g_f64_everyday>},
        {"double_conversion", &bind<double, &dc_fmt<double>, &g_f64_everyday>}}},
      {"f32_shortest_random_debug",
       {{"quon", &bind<float, &quon_fmt<float, &fl::debug_f32>, &g_f32_random>},
        {"to_chars", &bind<float, &to_chars_fmt<float>, &g_f32_random>},
        {"fmt", &bind<float, &fmt_fmt<float>, &g_f32_random>},
        {"double_conversion", &bind<float, &dc_fmt<float>, &g_f32_random>}}},
      {"f32_shortest_short_display",
       {{"quon", &bind<float, &quon_fmt<float, &fl::display_f32>, &g_f32_short>},
        {"to_chars", &bind<float, &to_chars_fmt<float>, &g_f32_short>},
        {"fmt", &bind<float, &fmt_fmt<float>, &g_f32_short>},
        {"double_conversion", &bind<float, &dc_fmt<float>, &g_f32_short>}}},
      {"f64_fixed_6",
       {{"quon", &bind<double, &quon_fmt_prec<double, &fl::display_f64, 6>, &g_f64_fixed>},
        {"snprintf", &bind<double, &snprintf_fmt<PCT_6F>, &g_f64_fixed>}}},
      {"f64_fixed_17",
       {{"quon", &bind<double, &quon_fmt_prec<double, &fl::display_f64, 17>, &g_f64_fixed>},
        {"snprintf", &bind<double, &snprintf_fmt<PCT_17F>, &g_f64_fixed>}}},
      {"f64_exp",
       {{"quon", &bind<double, &quon_fmt<double, &fl::lower_exp_f64>, &g_f64_fixed>},
        {"snprintf", &bind<double, &snprintf_fmt<PCT_E>, &g_f64_fixed>}}},
      {"parse_short",
       {{"quon", &bind<std::string, &quon_parse, &g_text_short>},
        {"fast_float", &bind<std::string, &fast_float_parse, &g_text_short>},
        {"from_chars", &bind<std::string, &from_chars_parse, &g_text_short>},
        {"strtod", &bind<std::string, &strtod_parse, &g_text_short>}}},
      {"parse_shortest_random",
       {{"quon", &bind<std::string, &quon_parse, &g_text_shortest>},
        {"fast_float", &bind<std::string, &fast_float_parse, &g_text_shortest>},
        {"from_chars", &bind<std::string, &from_chars_parse, &g_text_shortest>},
        {"strtod", &bind<std::string, &strtod_parse, &g_text_shortest>}}},
      {"parse_20_digits",
       {{"quon", &bind<std::string, &quon_parse, &g_text_20>},
        {"fast_float", &bind<std::string, &fast_float_parse, &g_text_20>},
        {"from_chars", &bind<std::string, &from_chars_parse, &g_text_20>},
        {"strtod", &bind<std::string, &strtod_parse, &g_text_20>}}},
      {"parse_800_digits",
       {{"quon", &bind<std::string, &quon_parse, &g_text_800>},
        {"fast_float", &bind<std::string, &fast_float_parse, &g_text_800>},
        {"from_chars", &bind<std::string, &from_chars_parse, &g_text_800>},
        {"strtod", &bind<std::string, &strtod_parse, &g_text_800>}}},
  };
  return all;
}

// Parsers must agree on every value, or the comparison means nothing (the formatting
// peers differ in notation, so they are checked by the unit tests instead).
bool parsers_agree() {
  for (const Case& c : cases()) {
    // The name decides what is checked: a parsing case whose name does not begin with "parse"
    // would be skipped here.
    if (std::strncmp(c.name, "parse", 5) != 0) continue;
    usize want = c.engines[0].run();
    for (const Engine& e : c.engines) {
      if (e.run() != want) {
        std::fprintf(stderr, "parsers disagree on %s: %s\n", c.name, e.name);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first, since the check and the benchmarks both read the lists it fills.
  prepare();
  if (!parsers_agree()) return 1;
  // Benchmarks are named "<engine>/<case>".
  for (const Case& c : cases())
    for (const Engine& e : c.engines) {
      // Copied so that the lambda holds the function pointer itself and not a reference to the
      // loop variable.
      usize (*run)() = e.run;
      benchmark::RegisterBenchmark((std::string(e.name) + "/" + c.name).c_str(),
                                   [run](benchmark::State& st) {
                                     for (auto _ : st) benchmark::DoNotOptimize(run());
                                   });
    }
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  // The names must be put together exactly as at registration, such as "quon/parse_short" and
  // "strtod/parse_short". Starting at index 1 leaves out quon against itself.
  for (const Case& c : cases())
    for (usize i = 1; i < c.engines.size(); ++i)
      rep.ratio(c.engines[i].name, c.name, std::string("quon/") + c.name,
                std::string(c.engines[i].name) + "/" + c.name);
  return 0;
}
