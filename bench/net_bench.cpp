// Address parsing and display against the C library's inet_pton and inet_ntop, on the same
// random addresses: IPv4 with every octet length; IPv6 as it is usually written (runs of
// zero groups of every length and place, IPv4-mapped ones with their dotted part). Display
// goes through core::fmt::write with a record built as compiled code builds it; inet_ntop
// writes into a buffer. Each iteration handles the whole table. After the runs it prints
// "ratio quon/<peer> <case>: <quon time / peer time>" (below 1 is faster).
//
// The display table leaves out IPv4-compatible addresses (first six groups zero, the
// seventh not), the one form inet_ntop writes differently, so that both sides produce the
// same text and the checksums can be compared.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/write.h"
#include "core/net/ip_addr.h"
#include "ratio_reporter.h"

using namespace quon;
using namespace quon::core::fmt;
using namespace quon::core::net;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;
namespace ip = quon::core::net::ip_addr;

namespace {

using Result = quon::core::fmt::Result;

constexpr usize COUNT = 1024;

struct BufSink {
  char* buf;
  usize len = 0;
  Result write_str(Str s) {
    std::memcpy(buf + len, s.ptr, s.len);
    len += s.len;
    return Result::Ok;
  }
};

std::vector<Ipv4Addr> v4_addresses(unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<Ipv4Addr> v;
  for (usize i = 0; i < COUNT; ++i) {
    Ipv4Addr a;
    // Each octet one, two or three digits long, equally often.
    for (u8& o : a.octets) {
      unsigned digits = unsigned(rng() % 3);
      o = digits == 0 ? u8(rng() % 10) : digits == 1 ? u8(10 + rng() % 90) : u8(100 + rng() % 156);
    }
    v.push_back(a);
  }
  return v;
}

std::vector<Ipv6Addr> v6_addresses(unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<Ipv6Addr> v;
  while (v.size() < COUNT) {
    u16 g[8];
    for (u16& x : g) x = rng() % 3 == 0 ? 0 : u16(rng() >> (48 + rng() % 16));
    if (rng() % 8 == 0) {  // IPv4-mapped
      for (int i = 0; i < 5; ++i) g[i] = 0;
      g[5] = 0xffff;
    }
    bool compatible = g[6] != 0;
    for (int i = 0; i < 6; ++i) compatible = compatible && g[i] == 0;
    if (!compatible) v.push_back(Ipv6Addr::from_segments(g));
  }
  return v;
}

template <class A, int FAMILY>
std::vector<std::string> texts(const std::vector<A>& as) {
  std::vector<std::string> t;
  for (const A& a : as) {
    char b[INET6_ADDRSTRLEN];
    inet_ntop(FAMILY, a.octets, b, sizeof b);
    t.push_back(b);
  }
  return t;
}

const std::vector<Ipv4Addr> V4 = v4_addresses(1);
const std::vector<Ipv6Addr> V6 = v6_addresses(2);
const std::vector<std::string> V4_TEXT = texts<Ipv4Addr, AF_INET>(V4);
const std::vector<std::string> V6_TEXT = texts<Ipv6Addr, AF_INET6>(V6);

// ---- the cases: each handles the whole table and returns a checksum ------------------

// Cheap, so that the loop around the call weighs little beside the call itself.
u64 octet_sum(const u8* o, usize n) {
  u32 w[4] = {};
  std::memcpy(w, o, n);
  return u64(w[0] ^ w[1] ^ w[2] ^ w[3]);
}

template <class A>
u64 quon_parse(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) {
    auto r = A::parse_ascii(Slice<const u8>{reinterpret_cast<const u8*>(t.data()), t.size()});
    sum += r.is_ok() ? octet_sum(r.value().octets, sizeof r.value().octets) : 1;
  }
  return sum;
}
template <int FAMILY, usize N>
u64 pton(const std::vector<std::string>& ts) {
  u64 sum = 0;
  for (const std::string& t : ts) {
    u8 out[N];
    sum += inet_pton(FAMILY, t.c_str(), out) == 1 ? octet_sum(out, N) : 1;
  }
  return sum;
}

template <class A, FormatFn Display>
u64 quon_display(const std::vector<A>& as) {
  char buf[64];
  u64 sum = 0;
  for (const A& a : as) {
    BufSink sink{buf};
    Args<"{}"> m{arg(&a, Display)};
    benchmark::DoNotOptimize(write(as_write(sink), m.get()));
    sum += sink.len + u8(buf[sink.len - 1]);
  }
  return sum;
}
template <class A, int FAMILY>
u64 ntop(const std::vector<A>& as) {
  char buf[64];
  u64 sum = 0;
  for (const A& a : as) {
    benchmark::DoNotOptimize(inet_ntop(FAMILY, a.octets, buf, sizeof buf));
    usize len = std::strlen(buf);
    sum += len + u8(buf[len - 1]);
  }
  return sum;
}

u64 quon_parse_ipv4() { return quon_parse<Ipv4Addr>(V4_TEXT); }
u64 quon_parse_ipv6() { return quon_parse<Ipv6Addr>(V6_TEXT); }
u64 pton_ipv4() { return pton<AF_INET, 4>(V4_TEXT); }
u64 pton_ipv6() { return pton<AF_INET6, 16>(V6_TEXT); }
u64 quon_display_ipv4() { return quon_display<Ipv4Addr, &ip::display_ipv4_addr>(V4); }
u64 quon_display_ipv6() { return quon_display<Ipv6Addr, &ip::display_ipv6_addr>(V6); }
u64 ntop_ipv4() { return ntop<Ipv4Addr, AF_INET>(V4); }
u64 ntop_ipv6() { return ntop<Ipv6Addr, AF_INET6>(V6); }

using CaseFn = u64 (*)();

struct Case {
  const char* name;
  CaseFn quon;
  const char* peer_name;
  CaseFn peer;
};
const Case CASES[] = {
    {"parse_ipv4", quon_parse_ipv4, "inet_pton", pton_ipv4},
    {"parse_ipv6", quon_parse_ipv6, "inet_pton", pton_ipv6},
    {"display_ipv4", quon_display_ipv4, "inet_ntop", ntop_ipv4},
    {"display_ipv6", quon_display_ipv6, "inet_ntop", ntop_ipv6},
};

// The peers must compute the same checksum, or the comparison means nothing.
bool outputs_agree() {
  bool ok = true;
  for (const Case& c : CASES)
    if (c.peer() != c.quon()) {
      std::fprintf(stderr, "%s: quon and %s disagree\n", c.name, c.peer_name);
      ok = false;
    }
  return ok;
}

void run_case(benchmark::State& st, CaseFn f) {
  for (auto _ : st) benchmark::DoNotOptimize(f());
  st.SetItemsProcessed(i64(st.iterations() * COUNT));
}

}  // namespace

int main(int argc, char** argv) {
  if (!outputs_agree()) return 1;
  for (const Case& c : CASES) {
    benchmark::RegisterBenchmark((std::string("quon_") + c.name).c_str(), run_case, c.quon);
    benchmark::RegisterBenchmark((std::string(c.peer_name) + "_" + c.name).c_str(), run_case,
                                 c.peer);
  }
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  for (const Case& c : CASES)
    rep.ratio(c.peer_name, c.name, std::string("quon_") + c.name,
              std::string(c.peer_name) + "_" + c.name);
  return 0;
}
