// core::fmt::write against snprintf and {fmt} (format_to_n) on the same log-style records,
// each rendered into a fixed-size stack buffer. After the runs it prints one line per
// record and peer: "ratio quon/<peer> <record>: <quon time / peer time>" (below 1 is
// faster than the peer).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>
#include <string>

#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "ratio_reporter.h"

using namespace quon;
using namespace quon::core::fmt;
namespace num = quon::core::fmt::num;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;

namespace {

// Truncating fixed-capacity sink, like a stack line buffer.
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
  // Fill arrives one character per call; ASCII goes straight in, like the String sink.
  Result write_char(u32 c) {
    if (c < 0x80) {
      if (len < cap) buf[len++] = char(c);
      return Result::Ok;
    }
    u8 enc[4];
    usize n = core::char_::methods::encode_utf8_raw_unchecked(c, enc);
    return write_str(Str{reinterpret_cast<const char*>(enc), n});
  }
};

constexpr usize BUF = 256;

// The records: values taken from volatile storage so nothing folds at compile time.
volatile u32 g_id = 48213;
volatile u32 g_port = 8080;
volatile i32 g_delta = -1234;
volatile u64 g_bytes = 9876543210ull;
const char* volatile g_user = "alice";
const char* volatile g_host = "example.org";

// Each record is rendered by three functions of the same shape: one per engine, each into
// `buf` (BUF bytes), returning the bytes it produced. The benchmark loop and the agreement
// check both call these, so they measure and compare exactly the same work.
using RenderFn = usize (*)(char* buf);

usize quon_render(const Arguments* a, char* buf) {
  BufSink sink{buf, BUF};
  benchmark::DoNotOptimize(write(as_write(sink), a));
  return sink.len;
}

// "user {} logged in from {}:{} (id {})\n"
usize quon_plain(char* buf) {
  Str user = Str::from_cstr(g_user);
  Str host = Str::from_cstr(g_host);
  u32 port = g_port, id = g_id;
  Args<"user {} logged in from {}:{} (id {})\n"> m{
      arg(&user, &display_str), arg(&host, &display_str), arg(&port, &num::display_u32),
      arg(&id, &num::display_u32)};
  return quon_render(m.get(), buf);
}
usize snprintf_plain(char* buf) {
  return usize(std::snprintf(buf, BUF, "user %s logged in from %s:%u (id %u)\n", g_user, g_host,
                             unsigned(g_port), unsigned(g_id)));
}
usize fmt_plain(char* buf) {
  const char* user = g_user;
  const char* host = g_host;
  return fmt::format_to_n(buf, BUF, "user {} logged in from {}:{} (id {})\n", user, host,
                          u32(g_port), u32(g_id))
      .size;
}

// "[{:>8}] {:-<12}|{:06}|{:#x}|{}\n": right-aligned text, custom fill, zero padding,
// alternate hexadecimal, a signed value.
usize quon_padded(char* buf) {
  Str user = Str::from_cstr(g_user);
  Str host = Str::from_cstr(g_host);
  u32 id = g_id;
  i32 delta = g_delta;
  // The same value once in decimal and once in hexadecimal: two entries.
  Args<"[{:>8}] {:-<12}|{:06}|{:#x}|{}\n"> m{
      arg(&user, &display_str), arg(&host, &display_str), arg(&id, &num::display_u32),
      arg(&id, &num::lower_hex_u32), arg(&delta, &num::display_i32)};
  return quon_render(m.get(), buf);
}
usize snprintf_padded(char* buf) {
  // printf has no custom fill: the dashes come from a precision-cut run of dashes.
  const char* host = g_host;
  int hl = int(std::strlen(host));
  return usize(std::snprintf(buf, BUF, "[%8s] %s%.*s|%06u|%#x|%d\n", g_user, host,
                             hl < 12 ? 12 - hl : 0, "------------", unsigned(g_id),
                             unsigned(g_id), int(g_delta)));
}
usize fmt_padded(char* buf) {
  const char* user = g_user;
  const char* host = g_host;
  u32 id = g_id;
  return fmt::format_to_n(buf, BUF, "[{:>8}] {:-<12}|{:06}|{:#x}|{}\n", user, host, id, id,
                          i32(g_delta))
      .size;
}

// "t={} n={} bytes={} delta={}\n": integers only.
usize quon_ints(char* buf) {
  u32 t = g_id, n = g_port;
  u64 bytes = g_bytes;
  i32 delta = g_delta;
  Args<"t={} n={} bytes={} delta={}\n"> m{arg(&t, &num::display_u32), arg(&n, &num::display_u32),
                                          arg(&bytes, &num::display_u64),
                                          arg(&delta, &num::display_i32)};
  return quon_render(m.get(), buf);
}
usize snprintf_ints(char* buf) {
  return usize(std::snprintf(buf, BUF, "t=%u n=%u bytes=%llu delta=%d\n", unsigned(g_id),
                             unsigned(g_port), static_cast<unsigned long long>(g_bytes),
                             int(g_delta)));
}
usize fmt_ints(char* buf) {
  return fmt::format_to_n(buf, BUF, "t={} n={} bytes={} delta={}\n", u32(g_id), u32(g_port),
                          u64(g_bytes), i32(g_delta))
      .size;
}

// "{:>60}|\n" of a 44-byte text: the width makes the engine count characters.
const char* volatile g_long = "the quick brown fox jumps over the lazy dog!";

usize quon_long(char* buf) {
  Str text = Str::from_cstr(g_long);
  Args<"{:>60}|\n"> m{arg(&text, &display_str)};
  return quon_render(m.get(), buf);
}
usize snprintf_long(char* buf) { return usize(std::snprintf(buf, BUF, "%60s|\n", g_long)); }
usize fmt_long(char* buf) {
  return fmt::format_to_n(buf, BUF, "{:>60}|\n", static_cast<const char*>(g_long)).size;
}

// The loop of one rendering. A template on the function, so the call is direct (and
// inlinable) exactly as if the body were written out in the loop.
template <RenderFn Render>
void run_render(benchmark::State& st) {
  char buf[BUF];
  for (auto _ : st) {
    benchmark::DoNotOptimize(Render(buf));
    benchmark::DoNotOptimize(buf[0]);
  }
}
using BenchFn = void (*)(benchmark::State&);

// The engines in the order their benchmarks run: quon first, then its peers.
constexpr const char* ENGINES[] = {"quon", "snprintf", "fmt"};
constexpr usize ENGINE_COUNT = 3;

// One record: its renderings and their benchmark loops, indexed like ENGINES.
struct Record {
  const char* name;
  RenderFn render[ENGINE_COUNT];
  BenchFn bench[ENGINE_COUNT];
};
template <RenderFn Quon, RenderFn Snprintf, RenderFn Fmt>
constexpr Record record(const char* name) {
  return Record{name, {Quon, Snprintf, Fmt},
                {&run_render<Quon>, &run_render<Snprintf>, &run_render<Fmt>}};
}
constexpr Record RECORDS[] = {
    record<&quon_plain, &snprintf_plain, &fmt_plain>("plain"),
    record<&quon_padded, &snprintf_padded, &fmt_padded>("padded"),
    record<&quon_ints, &snprintf_ints, &fmt_ints>("ints"),
    record<&quon_long, &snprintf_long, &fmt_long>("long"),
};

// The text of one rendering (the peers report the untruncated length).
std::string rendered(RenderFn render) {
  char buf[BUF];
  usize n = render(buf);
  return std::string(buf, n < BUF ? n : BUF);
}

// The three renderings must agree, or the comparison means nothing.
bool outputs_agree() {
  bool ok = true;
  for (const Record& r : RECORDS) {
    std::string q = rendered(r.render[0]), s = rendered(r.render[1]), f = rendered(r.render[2]);
    if (q != s || q != f) {
      std::fprintf(stderr, "outputs differ for %s:\n  quon     %s  snprintf %s  fmt      %s",
                   r.name, q.c_str(), s.c_str(), f.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (!outputs_agree()) return 1;
  // Benchmarks are named "<engine>_<record>".
  for (const Record& r : RECORDS)
    for (usize e = 0; e < ENGINE_COUNT; ++e)
      benchmark::RegisterBenchmark((std::string(ENGINES[e]) + "_" + r.name).c_str(), r.bench[e]);
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  for (const Record& r : RECORDS)
    for (usize e = 1; e < ENGINE_COUNT; ++e)
      rep.ratio(ENGINES[e], r.name, std::string(ENGINES[0]) + "_" + r.name,
                std::string(ENGINES[e]) + "_" + r.name);
  return 0;
}
