// Integer formatting and parsing against their C++ peers, on the same random values of
// every decimal length: Display through core::fmt::write (a record built as compiled code
// builds it) beside {fmt} format_to with "{}"; the digit routine alone (format_into) beside
// std::to_chars; parsing beside std::from_chars and strtoull/strtoll/strtoul. Each
// iteration handles the whole value table. After the runs it prints one line per case and
// peer: "ratio quon/<peer> <case>: <quon time / peer time>" (below 1 is faster).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "core/num.h"
#include "ratio_reporter.h"

using namespace quon;
using namespace quon::core::fmt;
namespace num = quon::core::fmt::num;
namespace parse = quon::core::num;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;

namespace {

using Result = quon::core::fmt::Result;

constexpr usize COUNT = 1024;
constexpr usize BUF = 64;

struct BufSink {
  char* buf;
  usize len = 0;
  Result write_str(Str s) {
    std::memcpy(buf + len, s.ptr, s.len);
    len += s.len;
    return Result::Ok;
  }
};

// Every decimal length equally often: a random length, then a random value of it.
template <class U>
std::vector<U> values(unsigned max_digits, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<U> v;
  for (usize i = 0; i < COUNT; ++i) {
    unsigned digits = 1 + unsigned(rng() % max_digits);
    U lo = 1;
    for (unsigned d = 1; d < digits; ++d) lo *= 10;
    U span = digits == max_digits ? U(~U(0)) - lo : U(lo * 9);
    v.push_back(lo == 1 ? U(rng() % 10) : U(lo + U(rng() % (u64(span) + 1))));
  }
  return v;
}
const std::vector<u32> U32S = values<u32>(10, 1);
const std::vector<u64> U64S = values<u64>(20, 2);
// 128-bit values: a random bit length up to 128, so the decimal lengths spread out too.
const std::vector<U128> U128S = [] {
  std::mt19937_64 rng(3);
  std::vector<U128> v;
  for (usize i = 0; i < COUNT; ++i) {
    unsigned bits = 1 + unsigned(rng() % 128);
    U128 x{rng(), rng()};
    if (bits <= 64)
      x = U128{x.lo >> (64 - bits), 0};
    else
      x.hi >>= 128 - bits;
    v.push_back(x);
  }
  return v;
}();

// Texts to parse: decimal u64 and i64, hexadecimal u32, each with its NUL for strtoull.
std::vector<std::string> texts(const char* format, unsigned seed) {
  std::vector<std::string> t;
  std::mt19937_64 rng(seed);
  for (usize i = 0; i < COUNT; ++i) {
    char b[32];
    u64 v = U64S[i];
    if (format[1] == 'd')
      std::snprintf(b, sizeof b, "%lld", (long long)((rng() & 1) ? -i64(v >> 1) : i64(v >> 1)));
    else if (format[1] == 'x')
      std::snprintf(b, sizeof b, "%x", unsigned(U32S[i] * 2654435761u));
    else
      std::snprintf(b, sizeof b, "%llu", (unsigned long long)v);
    t.push_back(b);
  }
  return t;
}
const std::vector<std::string> DEC_U64 = texts("%u", 4);
const std::vector<std::string> DEC_I64 = texts("%d", 5);
const std::vector<std::string> HEX_U32 = texts("%x", 6);

// ---- the cases: each function handles the whole table and returns a checksum -----------

template <class U, FormatFn Display>
u64 quon_display(const std::vector<U>& vs) {
  char buf[BUF];
  u64 sum = 0;
  for (const U& v : vs) {
    BufSink sink{buf};
    Args<"{}"> m{arg(&v, Display)};
    benchmark::DoNotOptimize(write(as_write(sink), m.get()));
    sum += sink.len + u8(buf[0]);
  }
  return sum;
}
template <class U>
u64 fmt_display(const std::vector<U>& vs) {
  char buf[BUF];
  u64 sum = 0;
  for (U v : vs) {
    char* end = fmt::format_to(buf, "{}", v);
    sum += usize(end - buf) + u8(buf[0]);
  }
  return sum;
}
template <class U, Str (*Into)(U, char*)>
u64 quon_format_into(const std::vector<U>& vs) {
  char buf[num::FORMAT_INTO_BUF];
  u64 sum = 0;
  for (U v : vs) {
    Str s = Into(v, buf);
    sum += s.len + u8(s.ptr[0]);
  }
  return sum;
}
template <class U>
u64 to_chars(const std::vector<U>& vs) {
  char buf[BUF];
  u64 sum = 0;
  for (U v : vs) {
    auto r = std::to_chars(buf, buf + BUF, v);
    sum += usize(r.ptr - buf) + u8(buf[0]);
  }
  return sum;
}

template <class T, parse::ParseResult<T> (*Parse)(const u8*, usize, u32), u32 RADIX>
u64 quon_parse(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) {
    auto r = Parse(reinterpret_cast<const u8*>(t.data()), t.size(), RADIX);
    sum += r.is_ok() ? u64(r.value()) : 1;
  }
  return sum;
}
template <class T, int RADIX>
u64 from_chars(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) {
    T v{};
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, RADIX);
    sum += r.ec == std::errc() ? u64(v) : 1;
  }
  return sum;
}
u64 strtoull_u64(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) sum += std::strtoull(t.c_str(), nullptr, 10);
  return sum;
}
u64 strtoll_i64(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) sum += u64(std::strtoll(t.c_str(), nullptr, 10));
  return sum;
}
u64 strtoul_hex(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) sum += u32(std::strtoul(t.c_str(), nullptr, 16));
  return sum;
}

u64 quon_display_u32() { return quon_display<u32, &num::display_u32>(U32S); }
u64 quon_display_u64() { return quon_display<u64, &num::display_u64>(U64S); }
u64 quon_display_u128() { return quon_display<U128, &num::display_u128>(U128S); }
u64 fmt_display_u32() { return fmt_display(U32S); }
u64 fmt_display_u64() { return fmt_display(U64S); }
u64 quon_into_u32() { return quon_format_into<u32, &num::u32_format_into>(U32S); }
u64 quon_into_u64() { return quon_format_into<u64, &num::u64_format_into>(U64S); }
u64 quon_into_u128() { return quon_format_into<U128, &num::u128_format_into>(U128S); }
u64 to_chars_u32() { return to_chars(U32S); }
u64 to_chars_u64() { return to_chars(U64S); }
u64 quon_parse_u64() { return quon_parse<u64, &parse::u64_from_ascii_radix, 10>(DEC_U64); }
u64 quon_parse_i64() { return quon_parse<i64, &parse::i64_from_ascii_radix, 10>(DEC_I64); }
u64 quon_parse_hex() { return quon_parse<u32, &parse::u32_from_ascii_radix, 16>(HEX_U32); }
u64 from_chars_u64() { return from_chars<u64, 10>(DEC_U64); }
u64 from_chars_i64() { return from_chars<i64, 10>(DEC_I64); }
u64 from_chars_hex() { return from_chars<u32, 16>(HEX_U32); }
u64 strto_u64() { return strtoull_u64(DEC_U64); }
u64 strto_i64() { return strtoll_i64(DEC_I64); }
u64 strto_hex() { return strtoul_hex(HEX_U32); }

using CaseFn = u64 (*)();

// A case and its peers; a null peer slot is unused. 128-bit values have no C++ peer on
// this target (no native 128-bit integer), so they are reported alone.
struct Case {
  const char* name;
  CaseFn quon;
  const char* peer_names[2];
  CaseFn peers[2];
};
const Case CASES[] = {
    {"display_u32", quon_display_u32, {"fmt", nullptr}, {fmt_display_u32, nullptr}},
    {"display_u64", quon_display_u64, {"fmt", nullptr}, {fmt_display_u64, nullptr}},
    {"display_u128", quon_display_u128, {nullptr, nullptr}, {nullptr, nullptr}},
    {"format_into_u32", quon_into_u32, {"to_chars", nullptr}, {to_chars_u32, nullptr}},
    {"format_into_u64", quon_into_u64, {"to_chars", nullptr}, {to_chars_u64, nullptr}},
    {"format_into_u128", quon_into_u128, {nullptr, nullptr}, {nullptr, nullptr}},
    {"parse_u64", quon_parse_u64, {"from_chars", "strtoull"}, {from_chars_u64, strto_u64}},
    {"parse_i64", quon_parse_i64, {"from_chars", "strtoll"}, {from_chars_i64, strto_i64}},
    {"parse_hex_u32", quon_parse_hex, {"from_chars", "strtoul"}, {from_chars_hex, strto_hex}},
};

// The peers must compute the same checksum, or the comparison means nothing.
bool outputs_agree() {
  bool ok = true;
  for (const Case& c : CASES)
    for (int p = 0; p < 2; ++p)
      if (c.peers[p] && c.peers[p]() != c.quon()) {
        std::fprintf(stderr, "%s: quon and %s disagree\n", c.name, c.peer_names[p]);
        ok = false;
      }
  return ok;
}

// Runs a function-pointer case; the indirection is the same for every engine.
void run_case(benchmark::State& st, CaseFn f) {
  for (auto _ : st) benchmark::DoNotOptimize(f());
  st.SetItemsProcessed(i64(st.iterations() * COUNT));
}

}  // namespace

int main(int argc, char** argv) {
  if (!outputs_agree()) return 1;
  // Benchmarks are named "<engine>_<case>".
  for (const Case& c : CASES) {
    benchmark::RegisterBenchmark((std::string("quon_") + c.name).c_str(), run_case, c.quon);
    for (int p = 0; p < 2; ++p)
      if (c.peers[p])
        benchmark::RegisterBenchmark((std::string(c.peer_names[p]) + "_" + c.name).c_str(),
                                     run_case, c.peers[p]);
  }
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  for (const Case& c : CASES)
    for (int p = 0; p < 2; ++p)
      if (c.peers[p])
        rep.ratio(c.peer_names[p], c.name, std::string("quon_") + c.name,
                  std::string(c.peer_names[p]) + "_" + c.name);
  return 0;
}
