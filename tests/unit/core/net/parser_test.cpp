// The address grammar: what each entry point accepts, the value it builds, the error kind
// it reports, and where the cursor stands after each rule.
#include "core/net/parser.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace quon::core::net;
using quon::Slice;
using quon::Str;
using quon::u16;
using quon::u32;
using quon::u8;
using quon::usize;
using quon::core::net::parser::Parser;

namespace {

// The slice borrows the string's bytes and does not own them. A temporary string is fine for a
// parse call that finishes within the same expression, but a Parser that lives longer needs a
// named string. The length comes from size(), so an embedded NUL stays part of the input.
Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()};
}

// Writes all eight groups without "::" or dotted form, so the parse tests compare values without
// depending on the display code. A piece needs at most six bytes, ':' with four digits and the
// terminator, which fits in the buffer.
std::string groups_text(const Ipv6Addr& a) {
  std::string t;
  char b[8];
  for (usize i = 0; i < 8; ++i) {
    std::snprintf(b, sizeof b, i ? ":%x" : "%x", unsigned(a.segment(i)));
    t += b;
  }
  return t;
}

}  // namespace

TEST(Ipv4Parse, Table) {
  struct Case {
    const char* text;
    bool ok;
    // The defaults let a refused row give only its text and false; these fields are read only for
    // rows that must parse.
    u8 a = 0, b = 0, c = 0, d = 0;
  };
  const Case cases[] = {
      {"0.0.0.0", true, 0, 0, 0, 0},
      {"255.255.255.255", true, 255, 255, 255, 255},
      {"1.2.3.4", true, 1, 2, 3, 4},
      {"10.0.100.199", true, 10, 0, 100, 199},
      // Leading zeros, too many digits, out of range.
      {"00.0.0.0", false}, {"1.2.3.04", false}, {"01.2.3.4", false}, {"1.2.3.1234", false},
      {"256.1.1.1", false}, {"1.2.3.256", false}, {"1.2.3.999", false},
      // Shape: too few or too many octets, empty octets, anything around the address.
      {"1.2.3", false}, {"1.2.3.4.5", false}, {"1..2.3", false}, {"1.2.3.", false},
      {".1.2.3.4", false}, {"", false}, {"1.2.3.4 ", false}, {" 1.2.3.4", false},
      {"+1.2.3.4", false}, {"1.2.3.-4", false}, {"1.2.3.0x1", false}, {"1.2.3.4:80", false},
      {"::1", false},
  };
  for (const Case& c : cases) {
    auto r = Ipv4Addr::parse_ascii(bytes(c.text));
    // This must stop the test on a mismatch, because the branches below read value() or err()
    // according to what the table expects, not what the parser returned.
    ASSERT_EQ(r.is_ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.value(), Ipv4Addr::new_(c.a, c.b, c.c, c.d)) << c.text;
    } else {
      EXPECT_EQ(r.err().kind, AddrKind::Ipv4) << c.text;
    }
  }
  // A NUL ends nothing: the length does.
  EXPECT_TRUE(Ipv4Addr::parse_ascii(bytes(std::string("1.2.3.4\0", 8))).is_err());
}

// Input longer than any address is refused before a byte of it is read: the bytes here
// lie on a page that cannot be read at all.
TEST(Ipv4Parse, LongInputIsRefusedUnread) {
  const long page = sysconf(_SC_PAGESIZE);
  // With PROT_NONE any read of the page faults and ends the test program, so merely reaching the
  // checks below proves that no byte was touched.
  void* p = mmap(nullptr, usize(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto r = Ipv4Addr::parse_ascii(Slice<const u8>{static_cast<const u8*>(p), 16});
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind, AddrKind::Ipv4);
  munmap(p, usize(page));
}

TEST(Ipv6Parse, Table) {
  struct Case {
    const char* text;
    const char* groups;  // null: refused
  };
  const Case cases[] = {
      {"::", "0:0:0:0:0:0:0:0"},
      {"::1", "0:0:0:0:0:0:0:1"},
      {"1::", "1:0:0:0:0:0:0:0"},
      {"1::8", "1:0:0:0:0:0:0:8"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
      {"2001:db8::ff00:42:8329", "2001:db8:0:0:0:ff00:42:8329"},
      {"FFFF:abcd:ABCD::", "ffff:abcd:abcd:0:0:0:0:0"},
      {"0001:02:003:0000::", "1:2:3:0:0:0:0:0"},
      // An IPv4 part fills the last two groups, wherever they are.
      {"::ffff:1.2.3.4", "0:0:0:0:0:ffff:102:304"},
      {"64:ff9b::1.2.3.4", "64:ff9b:0:0:0:0:102:304"},
      {"::1.2.3.4", "0:0:0:0:0:0:102:304"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"1:2:3:4:5::1.2.3.4", "1:2:3:4:5:0:102:304"},
      // Too many groups, two "::", stray colons, long groups.
      {"1:2:3:4:5:6:7:8:9", nullptr}, {"1::2::3", nullptr}, {":1", nullptr}, {"1:", nullptr},
      {":", nullptr}, {":::", nullptr}, {"1::2:", nullptr}, {"::1:", nullptr},
      {"12345::", nullptr}, {"1:2:3:4:5:6:7", nullptr}, {"1:2:3:4:5:6:7:8::", nullptr},
      {"1:2:3:4:5:6:7::8", nullptr}, {"", nullptr}, {" ::1", nullptr}, {"::g", nullptr},
      // The IPv4 part: only last, only with room for two groups, with its own digit rules.
      {"1.2.3.4::", nullptr}, {"1.2.3.4", nullptr}, {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
      {"1:2:3:4:5:6::1.2.3.4", nullptr}, {"::1.2.3", nullptr}, {"::01.2.3.4", nullptr},
      {"::ffff:1.2.3.4.5", nullptr}, {"::1.2.3.4:5", nullptr}, {"::1.2.3.256", nullptr},
      // Scope ids and brackets belong to socket addresses.
      {"::1%3", nullptr}, {"[::1]", nullptr},
  };
  for (const Case& c : cases) {
    auto r = Ipv6Addr::parse_ascii(bytes(c.text));
    // A null groups pointer is the table's mark for refusal, so one field gives both the expected
    // outcome and the expected value.
    ASSERT_EQ(r.is_ok(), c.groups != nullptr) << c.text;
    if (r.is_ok()) {
      EXPECT_EQ(groups_text(r.value()), c.groups) << c.text;
    } else {
      EXPECT_EQ(r.err().kind, AddrKind::Ipv6) << c.text;
    }
  }
}

TEST(IpAddrParse, EitherFamily) {
  auto v4 = IpAddr::parse_ascii(bytes("1.2.3.4"));
  ASSERT_TRUE(v4.is_ok());
  EXPECT_EQ(v4.value(), IpAddr(Ipv4Addr::new_(1, 2, 3, 4)));
  // A mapped address stays IPv6.
  auto mapped = IpAddr::parse_ascii(bytes("::ffff:1.2.3.4"));
  ASSERT_TRUE(mapped.is_ok());
  EXPECT_EQ(mapped.value(), IpAddr(Ipv4Addr::new_(1, 2, 3, 4).to_ipv6_mapped()));
  for (const char* bad : {"1.2.3.4::", "", "1.2.3.4:80", "[::1]"}) {
    auto r = IpAddr::parse_ascii(bytes(bad));
    ASSERT_TRUE(r.is_err()) << bad;
    EXPECT_EQ(r.err().kind, AddrKind::Ip) << bad;
  }
}

TEST(SocketAddrParse, V4Table) {
  struct Case {
    const char* text;
    bool ok;
    u16 port = 0;
  };
  const Case cases[] = {
      {"1.2.3.4:80", true, 80}, {"1.2.3.4:0", true, 0}, {"1.2.3.4:65535", true, 65535},
      {"1.2.3.4:00080", true, 80}, {"1.2.3.4:000000000000000000000001", true, 1},
      {"1.2.3.4:65536", false}, {"1.2.3.4:99999999999999999999", false}, {"1.2.3.4", false},
      {"1.2.3.4:", false}, {"1.2.3.4:+80", false}, {"1.2.3.4:-1", false},
      {"1.2.3.4:80 ", false}, {"1.2.3.4::80", false}, {"01.2.3.4:80", false},
      {"[1.2.3.4]:80", false},
  };
  for (const Case& c : cases) {
    auto r = SocketAddrV4::parse_ascii(bytes(c.text));
    ASSERT_EQ(r.is_ok(), c.ok) << c.text;
    if (c.ok) {
      // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
      // the commas inside them would split the macro's arguments.
      EXPECT_EQ(r.value(), (SocketAddrV4{Ipv4Addr::new_(1, 2, 3, 4), c.port})) << c.text;
    } else {
      EXPECT_EQ(r.err().kind, AddrKind::SocketV4) << c.text;
    }
  }
}

TEST(SocketAddrParse, V6Table) {
  struct Case {
    const char* text;
    bool ok;
    const char* groups = nullptr;
    u16 port = 0;
    u32 scope_id = 0;
  };
  // The scope id follows the port's digit rules with the range of a u32: 4294967295 is the largest
  // accepted, one more is refused, and "%007" is 7. A '%' must be followed by at least one digit.
  // An explicit "%0" gives the same value as no scope id at all.
  const Case cases[] = {
      {"[::1]:80", true, "0:0:0:0:0:0:0:1", 80, 0},
      {"[::1%3]:80", true, "0:0:0:0:0:0:0:1", 80, 3},
      {"[::1%0]:80", true, "0:0:0:0:0:0:0:1", 80, 0},
      {"[fe80::1%4294967295]:65535", true, "fe80:0:0:0:0:0:0:1", 65535, 4294967295u},
      {"[::1%007]:0080", true, "0:0:0:0:0:0:0:1", 80, 7},
      {"[::ffff:1.2.3.4]:1", true, "0:0:0:0:0:ffff:102:304", 1, 0},
      {"[::1%4294967296]:80", false}, {"[::1%]:80", false}, {"[::1%x]:80", false},
      {"[::1%-1]:80", false}, {"[::1]", false}, {"[::1]:", false}, {"[::1]80", false},
      {"[::1]:65536", false}, {"::1:80", false}, {"[1.2.3.4]:80", false},
      {"[::1] :80", false}, {"[ ::1]:80", false}, {"[::1]:80]", false},
  };
  for (const Case& c : cases) {
    auto r = SocketAddrV6::parse_ascii(bytes(c.text));
    ASSERT_EQ(r.is_ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(groups_text(r.value().ip), c.groups) << c.text;
      EXPECT_EQ(r.value().port, c.port) << c.text;
      EXPECT_EQ(r.value().scope_id, c.scope_id) << c.text;
      // The text has no place for flow information, so a parsed address carries zero. An address
      // with a non-zero flowinfo therefore does not survive being printed and parsed again.
      EXPECT_EQ(r.value().flowinfo, 0u) << c.text;
    } else {
      EXPECT_EQ(r.err().kind, AddrKind::SocketV6) << c.text;
    }
  }
}

TEST(SocketAddrParse, EitherFamily) {
  auto v4 = SocketAddr::parse_ascii(bytes("1.2.3.4:80"));
  ASSERT_TRUE(v4.is_ok());
  EXPECT_EQ(v4.value(), SocketAddr(SocketAddrV4{Ipv4Addr::new_(1, 2, 3, 4), 80}));
  auto v6 = SocketAddr::parse_ascii(bytes("[::1%2]:8"));
  ASSERT_TRUE(v6.is_ok());
  EXPECT_EQ(v6.value(), SocketAddr(SocketAddrV6{Ipv6Addr::LOCALHOST, 8, 0, 2}));
  // "::1:80" is a well-formed IPv6 address by itself, with 80 as its last group. Without brackets
  // there is no telling where a port would begin, so it is refused as a socket address.
  for (const char* bad : {"1.2.3.4", "::1:80", "", "[::1]:80 "}) {
    auto r = SocketAddr::parse_ascii(bytes(bad));
    ASSERT_TRUE(r.is_err()) << bad;
    EXPECT_EQ(r.err().kind, AddrKind::Socket) << bad;
  }
}

// The text forms follow the same rules and report the same kinds.
TEST(AddrFromStr, SameAsBytes) {
  using namespace quon::core::net::parser;
  EXPECT_EQ(from_str_ipv4_addr(Str::lit("1.2.3.4")).value(), Ipv4Addr::new_(1, 2, 3, 4));
  EXPECT_EQ(from_str_ipv6_addr(Str::lit("::1")).value(), Ipv6Addr::LOCALHOST);
  EXPECT_EQ(from_str_ip_addr(Str::lit("::1")).value(), IpAddr(Ipv6Addr::LOCALHOST));
  EXPECT_EQ(from_str_socket_addr_v4(Str::lit("1.2.3.4:5")).value().port, 5);
  EXPECT_EQ(from_str_socket_addr_v6(Str::lit("[::1%9]:5")).value().scope_id, 9u);
  EXPECT_EQ(from_str_socket_addr(Str::lit("[::1]:5")).value().port(), 5);
  // The same bad text goes to all six functions, so only the function called can account for the
  // differing kinds.
  EXPECT_EQ(from_str_ipv4_addr(Str::lit("x")).err().kind, AddrKind::Ipv4);
  EXPECT_EQ(from_str_ipv6_addr(Str::lit("x")).err().kind, AddrKind::Ipv6);
  EXPECT_EQ(from_str_ip_addr(Str::lit("x")).err().kind, AddrKind::Ip);
  EXPECT_EQ(from_str_socket_addr_v4(Str::lit("x")).err().kind, AddrKind::SocketV4);
  EXPECT_EQ(from_str_socket_addr_v6(Str::lit("x")).err().kind, AddrKind::SocketV6);
  EXPECT_EQ(from_str_socket_addr(Str::lit("x")).err().kind, AddrKind::Socket);
}

// Each rule either consumes exactly what it read or leaves the cursor where it began, so
// the next rule starts at the right byte.
TEST(AddrParser, CursorAfterEachRule) {
  enum Rule { Octet, Group, Port16, Scope32, V4, V6, Ip, PortRule, ScopeRule, SockV4, SockV6, Sock };
  struct Case {
    Rule rule;
    const char* text;
    // Counts the bytes taken from the front of the text, whether or not more follow. A rule may
    // succeed with text left over; refusing the rest is left to the parse_ascii functions, which
    // is why V4 takes 7 bytes of "1.2.3.4.5" here while Ipv4Addr::parse_ascii refuses that text.
    int consumed;  // -1: the rule fails
  };
  const Case cases[] = {
      {Octet, "255x", 3}, {Octet, "0.1", 1}, {Octet, "256", -1}, {Octet, "1234", -1},
      {Octet, "01", -1}, {Octet, "", -1}, {Octet, "a", -1},
      {Group, "00ff:", 4}, {Group, "ABCDx", 4}, {Group, "fffff", -1}, {Group, ":", -1},
      {Port16, "0000065535", 10}, {Port16, "65536", -1}, {Port16, "080/", 3},
      {Scope32, "4294967295", 10}, {Scope32, "4294967296", -1},
      {V4, "1.2.3.4.5", 7}, {V4, "1.2.3.x", -1}, {V4, "1.2.3", -1}, {V4, "1.2.3.", -1},
      {V6, "1::2::3", 4}, {V6, "1:2:3:4:5:6:7:8:9", 15}, {V6, "1.2.3.4::", -1}, {V6, "1:", -1},
      // The IPv4 attempt fails and the group before its '.' stands.
      {V6, "::1.2.3", 3}, {V6, "1::x", 3}, {V6, "::ffff:1.2.3.4:80", 14},
      {V6, "1:2:3:4:5:6:7:1.2.3.4", 15},
      {Ip, "1.2.3.4::", 7}, {Ip, "::1.2.3.4]", 9}, {Ip, "x", -1},
      {PortRule, ":80x", 3}, {PortRule, ":", -1}, {PortRule, ":x", -1}, {PortRule, "80", -1},
      {ScopeRule, "%12]", 3}, {ScopeRule, "%]", -1},
      {SockV4, "1.2.3.4:", -1}, {SockV4, "1.2.3.4:80:", 10},
      {SockV6, "[::1%]:80", -1}, {SockV6, "[::1]:80:", 8}, {SockV6, "[::1]", -1},
      {Sock, "1.2.3.4:80/", 10}, {Sock, "[::1%3]:1/", 9}, {Sock, "1.2.3.4", -1},
  };
  for (const Case& c : cases) {
    // The parser works on a slice of this string, so the string needs a name to outlive the
    // statement that creates the parser.
    const std::string text = c.text;
    Parser p(bytes(text));
    bool ok = false;
    switch (c.rule) {
      // The arguments are the radix, the largest number of digits, and whether leading zeros are
      // allowed. With false, "01" fails, but the 0 in "0.1" is read because a single zero is not a
      // leading one. "1234" fails on its digit count and does not stop after 123.
      case Octet: ok = p.read_number<u8>(10, 3u, false).is_some(); break;
      case Group: ok = p.read_number<u16>(16, 4u, true).is_some(); break;
      // None lifts the limit on digits, so only the range of the result type bounds the number:
      // 0000065535 fits a u16, 65536 does not.
      case Port16: ok = p.read_number<u16>(10, quon::None, true).is_some(); break;
      case Scope32: ok = p.read_number<u32>(10, quon::None, true).is_some(); break;
      case V4: ok = p.read_ipv4_addr().is_some(); break;
      case V6: ok = p.read_ipv6_addr().is_some(); break;
      case Ip: ok = p.read_ip_addr().is_some(); break;
      case PortRule: ok = p.read_port().is_some(); break;
      case ScopeRule: ok = p.read_scope_id().is_some(); break;
      case SockV4: ok = p.read_socket_addr_v4().is_some(); break;
      case SockV6: ok = p.read_socket_addr_v6().is_some(); break;
      case Sock: ok = p.read_socket_addr().is_some(); break;
    }
    EXPECT_EQ(ok, c.consumed >= 0) << c.text;
    // A failed rule must have moved the cursor by nothing. Without that, trying one address family
    // after another would start the second attempt in the middle of the text.
    const usize expected = c.consumed >= 0 ? usize(c.consumed) : 0;
    EXPECT_EQ(text.size() - p.remaining(), expected) << c.text;
  }
}

TEST(AddrParser, NumberValues) {
  struct Case {
    const char* text;
    u32 radix;
    int max;  // -1: none
    // Wider than the u16 that is read, so an expected value is not cut down before the comparison.
    u32 value;
  };
  const Case cases[] = {
      {"255", 10, 3, 255}, {"0", 10, 3, 0}, {"ffFF", 16, 4, 0xffff}, {"0009", 16, 4, 9},
      {"65535", 10, -1, 65535}, {"00000000000000000000042", 10, -1, 42},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    Parser p(bytes(text));
    // Both branches are spelled as Option<u32> because the conditional operator needs one common
    // type for them.
    quon::Option<u32> max = c.max < 0 ? quon::Option<u32>(quon::None) : quon::Option<u32>(u32(c.max));
    quon::Option<u16> v = p.read_number<u16>(c.radix, max, true);
    ASSERT_TRUE(v.is_some()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
    // Being at the end shows that leading zeros were consumed along with the significant digits,
    // which the value alone would not reveal.
    EXPECT_TRUE(p.is_eof()) << c.text;
  }
}
