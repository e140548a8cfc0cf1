// Parsing against the C library's inet_pton and display against its inet_ntop, on seeded
// random inputs (a bounded count, a few seconds at most).
//
// The parsers' rules and inet_pton's agree on every input, so every verdict and value must
// match. Display differs in one known place: for an address whose first six groups are zero
// and whose seventh is not (the deprecated IPv4-compatible form) inet_ntop writes the last
// four octets dotted, "::1.2.3.4", where ours writes the groups, "::102:304"; dotted text is
// kept for IPv4-mapped addresses (::ffff:a.b.c.d) only. That case, and only that, is
// accepted as a difference, and exactly in that shape.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "support/test_sink.h"  // first: it names ::std unqualified
#include "core/net/ip_addr.h"

using namespace quon::core::net;
using quon::Slice;
using quon::u16;
using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;
using quon_test::format_with;
using quon_test::Opts;

namespace {

constexpr int PARSE_COUNT = 300000;
constexpr int DISPLAY_COUNT = 200000;

Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()};
}

struct Gen {
  std::mt19937_64 rng;
  explicit Gen(u64 seed) : rng(seed) {}

  u32 below(u32 n) { return u32(rng() % n); }

  // Zero often, so that runs of every length and position occur; all ones and short
  // values often enough that leading-zero and case handling are exercised.
  u16 group() {
    switch (below(8)) {
      case 0: case 1: case 2: case 3: return 0;
      case 4: return 0xffff;
      case 5: return u16(below(16));
      default: return u16(rng() >> (48 + below(16)));
    }
  }
  Ipv6Addr address6() {
    u16 g[8];
    for (u16& x : g) x = group();
    switch (below(8)) {
      case 0:  // IPv4-mapped
        for (int i = 0; i < 5; ++i) g[i] = 0;
        g[5] = 0xffff;
        break;
      case 1:  // IPv4-compatible
        for (int i = 0; i < 6; ++i) g[i] = 0;
        break;
      default: break;
    }
    return Ipv6Addr::from_segments(g);
  }
  Ipv4Addr address4() {
    Ipv4Addr a;
    for (u8& o : a.octets) o = below(3) == 0 ? u8(below(10)) : u8(rng());
    return a;
  }

  // An octet as text: usually right, sometimes with a leading zero or out of range.
  std::string octet(u8 v) {
    switch (below(16)) {
      case 0: return "0" + std::to_string(v);
      case 1: return std::to_string(256 + below(800));
      default: return std::to_string(v);
    }
  }
  std::string text4(const Ipv4Addr& a) {
    std::string s = octet(a.octets[0]);
    for (int i = 1; i < 4; ++i) s += "." + octet(a.octets[i]);
    return s;
  }
  std::string hex_group(u16 v) {
    char b[8];
    const bool upper = below(4) == 0;
    const int pad = below(4) == 0 ? int(1 + below(below(8) == 0 ? 5 : 4)) : 1;
    std::snprintf(b, sizeof b, upper ? "%0*X" : "%0*x", pad, unsigned(v));
    return b;
  }
  // Some written form of the address: any zero run (or none) as "::", the last two
  // groups sometimes dotted.
  std::string text6(const Ipv6Addr& a) {
    u16 g[8];
    for (usize i = 0; i < 8; ++i) g[i] = a.segment(i);
    int from = -1, to = -1;
    if (below(4) != 0) {
      int start = int(below(8));
      if (g[start] == 0) {
        from = start;
        to = start;
        while (to < 8 && g[to] == 0 && (below(4) != 0 || to == from)) ++to;
      }
    }
    const bool dotted = below(4) == 0 && (to < 0 || to <= 6);
    const int groups_end = dotted ? 6 : 8;
    std::string s;
    for (int i = 0; i < groups_end; ++i) {
      if (i == from) {
        s += "::";
        i = to - 1;
        continue;
      }
      if (!s.empty() && s.back() != ':') s += ':';
      s += hex_group(g[i]);
    }
    if (dotted) {
      if (!s.empty() && s.back() != ':') s += ':';
      s += text4(Ipv4Addr::new_(u8(g[6] >> 8), u8(g[6]), u8(g[7] >> 8), u8(g[7])));
    }
    return s;
  }
  void mutate(std::string& s) {
    static const char ALPHABET[] = ":::...0123456789abcdefABCDEFg% ";
    for (u32 n = below(3); n != 0; --n) {
      const usize at = s.empty() ? 0 : below(u32(s.size() + 1));
      const char c = ALPHABET[below(sizeof ALPHABET - 1)];
      switch (below(3)) {
        case 0: s.insert(at, 1, c); break;
        case 1: if (at < s.size()) s.erase(at, 1); break;
        default: if (at < s.size()) s[at] = c; break;
      }
    }
  }
};

struct Tally {
  int accepted = 0;
  int refused = 0;
};

void expect_same_verdict(const std::string& s, Tally& t) {
  u8 want4[4], want6[16];
  const bool ok4 = inet_pton(AF_INET, s.c_str(), want4) == 1;
  const bool ok6 = inet_pton(AF_INET6, s.c_str(), want6) == 1;
  auto r4 = Ipv4Addr::parse_ascii(bytes(s));
  auto r6 = Ipv6Addr::parse_ascii(bytes(s));
  auto rip = IpAddr::parse_ascii(bytes(s));
  ASSERT_EQ(r4.is_ok(), ok4) << '"' << s << '"';
  ASSERT_EQ(r6.is_ok(), ok6) << '"' << s << '"';
  ASSERT_EQ(rip.is_ok(), ok4 || ok6) << '"' << s << '"';
  if (ok4) {
    ASSERT_EQ(std::memcmp(r4.value().octets, want4, 4), 0) << s;
    ASSERT_TRUE(rip.value().is_ipv4()) << s;
    ASSERT_EQ(rip.value().v4(), r4.value()) << s;
  }
  if (ok6) {
    ASSERT_EQ(std::memcmp(r6.value().octets, want6, 16), 0) << s;
    ASSERT_TRUE(rip.value().is_ipv6()) << s;
    ASSERT_EQ(rip.value().v6(), r6.value()) << s;
  }
  (ok4 || ok6 ? t.accepted : t.refused)++;
}

}  // namespace

TEST(AddrDifferential, ParseAgreesWithInetPton) {
  Gen g(20260103);
  Tally t;
  for (int i = 0; i < PARSE_COUNT; ++i) {
    std::string s;
    switch (g.below(8)) {
      case 0: case 1: s = g.text4(g.address4()); break;
      case 2: {  // random bytes of the grammar's alphabet
        static const char ALPHABET[] = ":.0123456789abcdefABCDEF";
        for (u32 n = g.below(20); n != 0; --n) s += ALPHABET[g.below(sizeof ALPHABET - 1)];
        break;
      }
      default: s = g.text6(g.address6()); break;
    }
    if (g.below(2) == 0) g.mutate(s);
    expect_same_verdict(s, t);
    if (HasFatalFailure()) return;
  }
  // The generator must give both verdicts plenty of cases.
  EXPECT_GT(t.accepted, PARSE_COUNT / 5);
  EXPECT_GT(t.refused, PARSE_COUNT / 5);
}

TEST(AddrDifferential, DisplayAgreesWithInetNtop) {
  namespace ip = quon::core::net::ip_addr;
  Gen g(7);
  int compatible = 0;
  for (int i = 0; i < DISPLAY_COUNT; ++i) {
    const Ipv6Addr a = g.address6();
    char want[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, a.octets, want, sizeof want), nullptr);
    const std::string ours = format_with(ip::display_ipv6_addr, a, Opts{});
    bool is_compatible = a.segment(6) != 0;
    for (usize k = 0; k < 6; ++k) is_compatible = is_compatible && a.segment(k) == 0;
    if (ours != want && is_compatible) {
      // The one accepted difference, in exactly this shape.
      char dotted[INET_ADDRSTRLEN];
      ASSERT_NE(inet_ntop(AF_INET, a.octets + 12, dotted, sizeof dotted), nullptr);
      ASSERT_EQ(std::string(want), "::" + std::string(dotted));
      char groups[16];
      std::snprintf(groups, sizeof groups, "::%x:%x", unsigned(a.segment(6)),
                    unsigned(a.segment(7)));
      ASSERT_EQ(ours, groups);
      ++compatible;
    } else {
      ASSERT_EQ(ours, want);
    }
    // And the text reads back as the address.
    auto back = Ipv6Addr::parse_ascii(bytes(ours));
    ASSERT_TRUE(back.is_ok()) << ours;
    ASSERT_EQ(back.value(), a) << ours;

    const Ipv4Addr b = g.address4();
    char want4[INET_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET, b.octets, want4, sizeof want4), nullptr);
    ASSERT_EQ(format_with(ip::display_ipv4_addr, b, Opts{}), want4);
  }
  // With glibc's inet_ntop the difference occurs; a C library that writes these groups in
  // hexadecimal would simply agree.
  std::printf("IPv4-compatible addresses shown differently: %d of %d\n", compatible,
              DISPLAY_COUNT);
}
