// Address text: the compression rules, the dotted form, socket addresses, padding through
// the fixed buffers, failing sinks; the parse errors' texts; the address values' own
// operations.
#include <gtest/gtest.h>

#include <string>

#include "support/test_sink.h"  // first: it names ::std unqualified
#include "core/net/display_buffer.h"
#include "core/net/ip_addr.h"
#include "core/net/parser/addr_parse_error.h"
#include "core/net/socket_addr.h"

using namespace quon::core::net;
using quon::u16;
using quon::u32;
using quon::u8;
using quon::usize;
using quon::core::fmt::Alignment;
using quon::core::fmt::FormatFn;
using quon_test::format_with;
using quon_test::Opts;
namespace ip = quon::core::net::ip_addr;
namespace sock = quon::core::net::socket_addr;

namespace {

// Groups are given in the order they are written in text, most significant first, so v6(0x2001,
// 0xdb8, 0, 0, 0, 0, 0, 1) stands for 2001:db8::1.
Ipv6Addr v6(u16 a, u16 b, u16 c, u16 d, u16 e, u16 f, u16 g, u16 h) {
  return Ipv6Addr::new_(a, b, c, d, e, f, g, h);
}

// Formats with default options, so the result is the bare text. The tests of padding and
// truncation call format_with directly with options of their own.
template <class T>
std::string show(FormatFn fn, const T& v) {
  return format_with(fn, v, Opts{});
}

// A width of -1 means no width at all, which the sink test relies on. With the alignment left
// Unknown, the address text goes to the left and the fill follows it.
Opts width(int w, Alignment a = Alignment::Unknown, u32 fill = ' ') {
  Opts o;
  o.width = w;
  o.align = a;
  o.fill = fill;
  return o;
}
Opts precision(int p, int w = -1) {
  Opts o;
  o.precision = p;
  o.width = w;
  o.align = Alignment::Right;
  return o;
}

}  // namespace

// The longest run of at least two zero groups becomes "::", and only one run is replaced, since
// two would make the text ambiguous. In 1:0:0:2:0:0:3:4 both runs have length two, so the first is
// taken and the second is written out in full.
TEST(Ipv6Display, Compression) {
  struct Case {
    Ipv6Addr addr;
    const char* text;
  };
  // The dotted tail splits each of the last two groups into two bytes: 0xc000 gives 192 and 0,
  // 0x280 gives 2 and 128. It needs five zero groups followed by ffff, so changing the sixth group
  // to fffe, or the fifth to 1, brings back plain hex. A mapped address whose last two groups are
  // zero still prints them as 0.0.0.0.
  const Case cases[] = {
      {v6(0, 0, 0, 0, 0, 0, 0, 0), "::"},
      {v6(0, 0, 0, 0, 0, 0, 0, 1), "::1"},
      {v6(1, 0, 0, 0, 0, 0, 0, 0), "1::"},
      {v6(1, 0, 0, 1, 0, 0, 0, 1), "1:0:0:1::1"},
      // Equally long runs: the first; a later, longer one wins.
      {v6(1, 0, 0, 2, 0, 0, 3, 4), "1::2:0:0:3:4"},
      {v6(0, 0, 1, 0, 0, 0, 0, 0), "0:0:1::"},
      {v6(0, 0, 0, 1, 0, 0, 0, 0), "0:0:0:1::"},
      // A single zero group is not compressed.
      {v6(1, 0, 2, 3, 4, 5, 6, 7), "1:0:2:3:4:5:6:7"},
      {v6(1, 2, 3, 4, 5, 6, 7, 0), "1:2:3:4:5:6:7:0"},
      {v6(1, 2, 3, 4, 5, 6, 0, 0), "1:2:3:4:5:6::"},
      {v6(0x2001, 0xdb8, 0, 0, 0, 0xff00, 0x42, 0x8329), "2001:db8::ff00:42:8329"},
      {v6(1, 0x10, 0x100, 0x1000, 0xa, 0xAB, 0xabc, 0xABCD), "1:10:100:1000:a:ab:abc:abcd"},
      {v6(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      // Dotted only for IPv4-mapped addresses.
      {v6(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x280), "::ffff:192.0.2.128"},
      {v6(0, 0, 0, 0, 0, 0xffff, 0, 0), "::ffff:0.0.0.0"},
      {v6(0, 0, 0, 0, 0, 0, 0xc000, 0x280), "::c000:280"},
      {v6(0, 0, 0, 0, 0, 0xfffe, 0xc000, 0x280), "::fffe:c000:280"},
      {v6(0, 0, 0, 0, 1, 0xffff, 0xc000, 0x280), "::1:ffff:c000:280"},
      {v6(0x64, 0xff9b, 0, 0, 0, 0, 0x102, 0x304), "64:ff9b::102:304"},
  };
  for (const Case& c : cases) {
    // Three functions must agree on each row. Debug gives the same text as Display, and wrapping
    // the address in IpAddr adds no marker of the family.
    EXPECT_EQ(show(ip::display_ipv6_addr, c.addr), c.text);
    EXPECT_EQ(show(ip::debug_ipv6_addr, c.addr), c.text);
    EXPECT_EQ(show(ip::display_ip_addr, IpAddr(c.addr)), c.text);
  }
}

TEST(Ipv4Display, Octets) {
  struct Case {
    Ipv4Addr addr;
    const char* text;
  };
  // The rows run from the shortest text, 7 characters, to the longest, 15, and mix octets of one,
  // two and three digits to show that none is padded with zeros.
  const Case cases[] = {
      {Ipv4Addr::new_(0, 0, 0, 0), "0.0.0.0"},
      {Ipv4Addr::new_(255, 255, 255, 255), "255.255.255.255"},
      {Ipv4Addr::new_(1, 22, 103, 4), "1.22.103.4"},
      {Ipv4Addr::new_(10, 0, 100, 9), "10.0.100.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(ip::display_ipv4_addr, c.addr), c.text);
    EXPECT_EQ(show(ip::debug_ipv4_addr, c.addr), c.text);
    EXPECT_EQ(show(ip::display_ip_addr, IpAddr(c.addr)), c.text);
  }
}

TEST(SocketAddrDisplay, Forms) {
  const Ipv6Addr all_f = v6(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff);
  struct Case {
    SocketAddr addr;
    const char* text;
  };
  // The port is always written, even when it is 0, while a scope id of 0 is left out together with
  // its '%'. The longest row has 58 characters: 39 for the address, 10 for the scope id, 5 for the
  // port, and four for the brackets, '%' and ':'. A fixed buffer for socket addresses must hold
  // that many.
  const Case cases[] = {
      {SocketAddrV4{Ipv4Addr::new_(1, 2, 3, 4), 80}, "1.2.3.4:80"},
      {SocketAddrV4{Ipv4Addr::BROADCAST, 65535}, "255.255.255.255:65535"},
      {SocketAddrV4{Ipv4Addr::UNSPECIFIED, 0}, "0.0.0.0:0"},
      {SocketAddrV6{Ipv6Addr::LOCALHOST, 80, 0, 3}, "[::1%3]:80"},
      {SocketAddrV6{Ipv6Addr::LOCALHOST, 80, 0, 0}, "[::1]:80"},
      // Flow information is never shown.
      {SocketAddrV6{Ipv6Addr::LOCALHOST, 80, 0x12345, 0}, "[::1]:80"},
      {SocketAddrV6{Ipv4Addr::new_(1, 2, 3, 4).to_ipv6_mapped(), 1, 0, 0}, "[::ffff:1.2.3.4]:1"},
      // The longest text there is: every part at its longest.
      {SocketAddrV6{all_f, 65535, ~u32(0), ~u32(0)},
       "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(sock::display_socket_addr, c.addr), c.text);
    EXPECT_EQ(show(sock::debug_socket_addr, c.addr), c.text);
    // Each row is also shown through the functions of its own family, which take the inner type.
    // The family test comes first so that the accessor called matches what the address holds.
    if (c.addr.is_ipv4()) {
      EXPECT_EQ(show(sock::display_socket_addr_v4, c.addr.v4()), c.text);
      EXPECT_EQ(show(sock::debug_socket_addr_v4, c.addr.v4()), c.text);
    } else {
      EXPECT_EQ(show(sock::display_socket_addr_v6, c.addr.v6()), c.text);
      EXPECT_EQ(show(sock::debug_socket_addr_v6, c.addr.v6()), c.text);
    }
  }
}

// Width, fill, alignment and precision apply to the whole text, for every type and for
// Debug too.
TEST(AddrDisplay, PaddedAsOne) {
  const Ipv4Addr a4 = Ipv4Addr::new_(1, 2, 3, 4);
  const Ipv6Addr mapped = a4.to_ipv6_mapped();
  const IpAddr ip6 = Ipv6Addr::LOCALHOST;
  const SocketAddrV4 s4{a4, 80};
  const SocketAddrV6 s6{Ipv6Addr::LOCALHOST, 80, 0, 3};
  const SocketAddr longest = SocketAddrV6{
      v6(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), 65535, 0, ~u32(0)};
  // The text has 7 characters, so a width of 20 puts 13 spaces in front of it. If the options were
  // applied to each octet separately, the padding would land between the dots.
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, width(20, Alignment::Right)),
            "             1.2.3.4");
  EXPECT_EQ(format_with(ip::debug_ipv4_addr, a4, width(10, Alignment::Right)), "   1.2.3.4");
  // Four fill characters are left over here, two for each side.
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, width(11, Alignment::Center, '*')),
            "**1.2.3.4**");
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, width(9)), "1.2.3.4  ");
  // Width is a minimum: a text longer than it is neither cut nor padded. Only a precision shortens
  // the text.
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, width(3)), "1.2.3.4");
  // The cut counts characters and ignores the structure of the address, so it may fall right after
  // an octet, as here, or inside a group, as with "::fff" below.
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, precision(3)), "1.2");
  EXPECT_EQ(format_with(ip::display_ipv4_addr, a4, precision(3, 6)), "   1.2");
  EXPECT_EQ(format_with(ip::display_ipv6_addr, mapped, width(16, Alignment::Right, '-')),
            "--::ffff:1.2.3.4");
  EXPECT_EQ(format_with(ip::display_ipv6_addr, mapped, precision(5)), "::fff");
  EXPECT_EQ(format_with(ip::display_ip_addr, ip6, width(5, Alignment::Left, '.')), "::1..");
  EXPECT_EQ(format_with(ip::debug_ip_addr, ip6, width(5, Alignment::Right)), "  ::1");
  EXPECT_EQ(format_with(sock::display_socket_addr_v4, s4, width(12, Alignment::Right)),
            "  1.2.3.4:80");
  EXPECT_EQ(format_with(sock::display_socket_addr_v6, s6, width(12, Alignment::Center)),
            " [::1%3]:80 ");
  EXPECT_EQ(format_with(sock::debug_socket_addr_v6, s6, precision(4)), "[::1");
  // The longest text is padded as well: 58 characters in a width of 60 leave two spaces. This
  // exercises the fixed buffer and the padding together at their largest content.
  EXPECT_EQ(format_with(sock::display_socket_addr, longest, width(60, Alignment::Right)),
            "  [ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535");
  // A precision of 0 removes the whole text, yet the width still applies, so the output is two
  // spaces and not an empty string.
  EXPECT_EQ(format_with(sock::display_socket_addr, SocketAddr(s4), precision(0, 2)), "  ");
}

// A sink's refusal comes back out, padded or not.
TEST(AddrDisplay, SinkFailureIsReturned) {
  using quon_test::RecordingSink;
  using Result = quon::core::fmt::Result;
  const Ipv4Addr a4 = Ipv4Addr::new_(1, 2, 3, 4);
  const IpAddr a6 = Ipv6Addr::LOCALHOST;
  const SocketAddr s6 = SocketAddrV6{Ipv6Addr::LOCALHOST, 1, 0, 0};
  const SocketAddr s4 = SocketAddrV4{a4, 1};
  struct Case {
    FormatFn fn;
    // The pointer carries no type, so the compiler can't check it against fn. Each row must point
    // to exactly the type its function expects, which is why the values above are declared as
    // IpAddr and SocketAddr and not as the inner V6 or V4 types.
    const void* value;
  };
  const Case cases[] = {{ip::display_ipv4_addr, &a4}, {ip::display_ip_addr, &a6},
                        {sock::display_socket_addr, &s4}, {sock::display_socket_addr, &s6}};
  for (const Case& c : cases) {
    // A width of 30 is longer than each of the four texts, so the padded path is taken for every
    // row; -1 takes the unpadded one.
    for (int w : {-1, 30}) {
      for (int fail_at : {0, 1}) {
        RecordingSink sink;
        // Writes are counted from 0. Failing at 0 hits the first write, and failing at 1 shows
        // that an error after a successful write is also passed on.
        sink.fail_at = fail_at;
        Opts o = width(w, Alignment::Right);
        quon::core::fmt::Formatter f(sink.ref(), o.options());
        // Unpadded text is one write; padded text is fill, text, fill.
        if (w < 0 && fail_at > 0) continue;
        EXPECT_EQ(c.fn(c.value, &f), Result::Err) << "width " << w << " failing write " << fail_at;
      }
    }
  }
}

TEST(AddrParseError, Texts) {
  struct Case {
    AddrKind kind;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {AddrKind::Ip, "invalid IP address syntax", "AddrParseError(Ip)"},
      {AddrKind::Ipv4, "invalid IPv4 address syntax", "AddrParseError(Ipv4)"},
      {AddrKind::Ipv6, "invalid IPv6 address syntax", "AddrParseError(Ipv6)"},
      {AddrKind::Socket, "invalid socket address syntax", "AddrParseError(Socket)"},
      {AddrKind::SocketV4, "invalid IPv4 socket address syntax", "AddrParseError(SocketV4)"},
      {AddrKind::SocketV6, "invalid IPv6 socket address syntax", "AddrParseError(SocketV6)"},
  };
  namespace pe = quon::core::net::parser;
  for (const Case& c : cases) {
    const AddrParseError e{c.kind};
    EXPECT_EQ(show(pe::display_addr_parse_error, e), c.display);
    EXPECT_EQ(show(pe::debug_addr_parse_error, e), c.debug);
  }
  // The message has 25 characters, so three spaces fill a width of 28. The error text obeys width
  // and precision as a whole, like the addresses do.
  EXPECT_EQ(format_with(pe::display_addr_parse_error, AddrParseError{AddrKind::Ip},
                        width(28, Alignment::Right)),
            "   invalid IP address syntax");
  EXPECT_EQ(format_with(pe::display_addr_parse_error, AddrParseError{AddrKind::Ip}, precision(7)),
            "invalid");
}

TEST(DisplayBuffer, AppendsOnlyWhatFits) {
  using quon::Str;
  using Result = quon::core::fmt::Result;
  DisplayBuffer<8> b;
  EXPECT_EQ(b.write_str(Str::lit("1.2.")), Result::Ok);
  EXPECT_EQ(b.write_str(Str::lit("3.4")), Result::Ok);
  // Seven of the eight bytes are taken and two more would make nine. The write is refused as a
  // whole: the '5' that would have fitted is not stored, and the buffer stays usable for the
  // shorter write that follows.
  EXPECT_EQ(b.write_str(Str::lit("56")), Result::Err);
  EXPECT_TRUE(b.as_str() == Str::lit("1.2.3.4"));
  EXPECT_EQ(b.write_str(Str::lit("5")), Result::Ok);
  // An empty write succeeds even when the buffer is full, since it needs no room.
  EXPECT_EQ(b.write_str(Str::lit("")), Result::Ok);
  EXPECT_EQ(b.write_str(Str::lit("6")), Result::Err);
  // A length whose sum with the count wraps around is refused too, unread.
  EXPECT_EQ(b.write_str(Str{"x", ~usize(0)}), Result::Err);
  // The refused writes left the eight bytes as they were. With a count of 8, adding the largest
  // usize wraps to 7, which a plain comparison of the sum with the capacity would let through.
  EXPECT_TRUE(b.as_str() == Str::lit("1.2.3.45"));
}

TEST(IpAddrValues, BitsAndMasks) {
  Ipv4Addr a = Ipv4Addr::new_(192, 168, 17, 5);
  // The operators change the address in place, octet by octet: 17 & 240 is 16, and the last octet
  // is cleared. Below, 16 | 15 gives 31, which turns the network address into the last address of
  // its /20.
  a &= Ipv4Addr::new_(255, 255, 240, 0);
  EXPECT_EQ(a, Ipv4Addr::new_(192, 168, 16, 0));
  a |= Ipv4Addr::new_(0, 0, 15, 255);
  EXPECT_EQ(a, Ipv4Addr::new_(192, 168, 31, 255));
  // The first octet is the highest byte of the number, whatever the byte order of the machine:
  // 0x7f is 127.
  EXPECT_EQ(Ipv4Addr::from_bits(0x7f000001), Ipv4Addr::LOCALHOST);
  EXPECT_EQ(Ipv4Addr::new_(1, 2, 3, 4).to_bits(), 0x01020304u);

  Ipv6Addr b = v6(0x2001, 0xdb8, 0x1234, 0x5678, 1, 2, 3, 4);
  // The mask ends in the middle of the third group, so 0x1234 becomes 0x1200; the later | with
  // 0x00ff makes it 0x12ff.
  b &= v6(0xffff, 0xffff, 0xff00, 0, 0, 0, 0, 0);
  EXPECT_EQ(b, v6(0x2001, 0xdb8, 0x1200, 0, 0, 0, 0, 0));
  b |= v6(0, 0, 0x00ff, 0, 0, 0, 0, 1);
  EXPECT_EQ(b, v6(0x2001, 0xdb8, 0x12ff, 0, 0, 0, 0, 1));
  EXPECT_EQ(b.segment(2), 0x12ff);
}

TEST(IpAddrValues, Classes) {
  EXPECT_TRUE(Ipv4Addr::new_(127, 9, 9, 9).is_loopback());
  EXPECT_FALSE(Ipv4Addr::new_(128, 0, 0, 1).is_loopback());
  EXPECT_TRUE(Ipv4Addr::UNSPECIFIED.is_unspecified());
  EXPECT_TRUE(Ipv4Addr::BROADCAST.is_broadcast());
  EXPECT_TRUE(Ipv4Addr::new_(224, 0, 0, 1).is_multicast());
  EXPECT_TRUE(Ipv4Addr::new_(239, 255, 255, 255).is_multicast());
  EXPECT_FALSE(Ipv4Addr::new_(240, 0, 0, 0).is_multicast());
  for (Ipv4Addr p : {Ipv4Addr::new_(10, 1, 2, 3), Ipv4Addr::new_(172, 16, 0, 0),
                     Ipv4Addr::new_(172, 31, 255, 255), Ipv4Addr::new_(192, 168, 0, 1)})
    EXPECT_TRUE(p.is_private()) << p.to_bits();
  for (Ipv4Addr p : {Ipv4Addr::new_(172, 32, 0, 0), Ipv4Addr::new_(172, 15, 0, 0),
                     Ipv4Addr::new_(192, 169, 0, 1), Ipv4Addr::new_(11, 0, 0, 0)})
    EXPECT_FALSE(p.is_private()) << p.to_bits();
  EXPECT_TRUE(Ipv4Addr::new_(169, 254, 1, 1).is_link_local());

  EXPECT_TRUE(Ipv6Addr::LOCALHOST.is_loopback());
  EXPECT_TRUE(Ipv6Addr::UNSPECIFIED.is_unspecified());
  EXPECT_FALSE(v6(0, 0, 0, 0, 0, 0, 0, 2).is_loopback());
  EXPECT_TRUE(v6(0xff02, 0, 0, 0, 0, 0, 0, 1).is_multicast());
  EXPECT_TRUE(IpAddr(Ipv4Addr::LOCALHOST).is_loopback());
  EXPECT_TRUE(IpAddr(Ipv6Addr::UNSPECIFIED).is_unspecified());

  const Ipv6Addr mapped = Ipv4Addr::new_(1, 2, 3, 4).to_ipv6_mapped();
  EXPECT_EQ(mapped, v6(0, 0, 0, 0, 0, 0xffff, 0x102, 0x304));
  // An assertion that ends the test here keeps the next line from dereferencing an empty option.
  ASSERT_TRUE(mapped.to_ipv4_mapped().is_some());
  EXPECT_EQ(*mapped.to_ipv4_mapped(), Ipv4Addr::new_(1, 2, 3, 4));
  EXPECT_TRUE(v6(0, 0, 0, 0, 0, 0, 0x102, 0x304).to_ipv4_mapped().is_none());
  EXPECT_TRUE(v6(0, 0, 0, 0, 1, 0xffff, 0x102, 0x304).to_ipv4_mapped().is_none());

  // Building a V6 socket address from an IpAddr and a port sets the flow information and the scope
  // id to zero.
  EXPECT_EQ(SocketAddr::new_(IpAddr(Ipv6Addr::LOCALHOST), 7),
            SocketAddr(SocketAddrV6{Ipv6Addr::LOCALHOST, 7, 0, 0}));
  EXPECT_EQ(SocketAddr::new_(IpAddr(Ipv4Addr::LOCALHOST), 7).ip(), IpAddr(Ipv4Addr::LOCALHOST));
}
