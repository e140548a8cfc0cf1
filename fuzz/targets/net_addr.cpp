// The address parsers and Display of core::net, against the C library and a plain model of
// the socket-address grammar written out here.
//
// Input: the first byte chooses.
// - Even: the rest is text for all six parsers (in an allocation of exactly its length).
//   IPv4 and IPv6 must accept exactly what inet_pton accepts, with the same octets (the
//   rules agree on every input; inet_pton gets a NUL-terminated copy, so text holding a NUL
//   must be refused by ours); IpAddr is IPv4 or else IPv6. Socket addresses follow the
//   model: IPv4 ':' digits; '[' IPv6 ('%' digits)? ']' ':' digits, the port at most 65535,
//   the scope id at most 2^32 - 1, leading zeros allowed. Whatever is accepted must show
//   as text that parses back to the same value.
// - Odd: the rest is an IPv6 address (16 bytes), an IPv4 address (4), a port, a scope id,
//   flow information and formatting options. Display must equal inet_ntop's text, except
//   that inet_ntop writes the last four octets dotted for an address whose first six groups
//   are zero and whose seventh is not, where ours writes hexadecimal groups; socket
//   addresses are their parts; padded text is the unpadded text truncated to the precision
//   and filled to the width, as written out here; a refused write fails the call.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/net/ip_addr.h"
#include "core/net/parser.h"
#include "core/net/socket_addr.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"

using namespace quon;
using namespace quon::core::net;
namespace fmtc = quon::core::fmt;

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "net_addr: %s; input \"", what);
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f)
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

template <class T>
std::string show(fmtc::FormatFn fn, const T& v) {
  fuzz::RecordingSink sink;
  fmtc::Formatter f(sink.as_write());
  if (fn(&v, &f) != fmtc::Result::Ok) fail("display failed into an accepting sink", "");
  return sink.output();
}

// A run of decimal digits (at least one) of value at most `max`, at any length.
bool decimal_at_most(const std::string& s, u64 max) {
  if (s.empty()) return false;
  u64 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + u64(c - '0');
    if (v > max) return false;
  }
  return true;
}
u64 decimal(const std::string& s) {
  u64 v = 0;
  for (char c : s) v = v * 10 + u64(c - '0');
  return v;
}

bool pton4(const std::string& s, u8* out) { return inet_pton(AF_INET, s.c_str(), out) == 1; }
bool pton6(const std::string& s, u8* out) { return inet_pton(AF_INET6, s.c_str(), out) == 1; }

// inet_ntop's text, or ours where they may differ (the IPv4-compatible form), checked to
// be exactly that difference.
std::string expected_v6(const Ipv6Addr& a) {
  char t[INET6_ADDRSTRLEN];
  if (inet_ntop(AF_INET6, a.octets, t, sizeof t) == nullptr) fail("inet_ntop failed", "");
  bool compatible = a.segment(6) != 0;
  for (usize i = 0; i < 6; ++i) compatible = compatible && a.segment(i) == 0;
  if (!compatible) return t;
  char dotted[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, a.octets + 12, dotted, sizeof dotted);
  char hex[16];
  std::snprintf(hex, sizeof hex, "::%x:%x", unsigned(a.segment(6)), unsigned(a.segment(7)));
  if (std::string(t) != hex && std::string(t) != std::string("::") + dotted)
    fail("inet_ntop wrote an IPv4-compatible address in an unknown form", t);
  return hex;
}
std::string expected_v4(const Ipv4Addr& a) {
  char t[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, a.octets, t, sizeof t) == nullptr) fail("inet_ntop failed", "");
  return t;
}

void check_text(const u8* data, usize n) {
  const std::string text(reinterpret_cast<const char*>(data), n);
  const Slice<const u8> input{data, n};
  const bool has_nul = std::memchr(data, 0, n) != nullptr;

  u8 want4[4], want6[16];
  const bool ok4 = !has_nul && pton4(text, want4);
  const bool ok6 = !has_nul && pton6(text, want6);
  auto r4 = Ipv4Addr::parse_ascii(input);
  auto r6 = Ipv6Addr::parse_ascii(input);
  auto rip = IpAddr::parse_ascii(input);
  if (r4.is_ok() != ok4) fail("IPv4 verdict differs from inet_pton", text);
  if (r6.is_ok() != ok6) fail("IPv6 verdict differs from inet_pton", text);
  if (ok4 && std::memcmp(r4.value().octets, want4, 4) != 0) fail("IPv4 octets differ", text);
  if (ok6 && std::memcmp(r6.value().octets, want6, 16) != 0) fail("IPv6 octets differ", text);
  if (rip.is_ok() != (ok4 || ok6)) fail("IpAddr verdict is not IPv4-or-IPv6", text);
  if (ok4 && !(rip.value() == IpAddr(r4.value()))) fail("IpAddr is not the IPv4 value", text);
  if (ok6 && !(rip.value() == IpAddr(r6.value()))) fail("IpAddr is not the IPv6 value", text);
  if (r4.is_err() && r4.err().kind != AddrKind::Ipv4) fail("IPv4 error kind", text);
  if (r6.is_err() && r6.err().kind != AddrKind::Ipv6) fail("IPv6 error kind", text);
  if (rip.is_err() && rip.err().kind != AddrKind::Ip) fail("IpAddr error kind", text);
  if (ok4 && show(ip_addr::display_ipv4_addr, r4.value()) != expected_v4(r4.value()))
    fail("IPv4 text differs from inet_ntop", text);
  if (ok6 && show(ip_addr::display_ipv6_addr, r6.value()) != expected_v6(r6.value()))
    fail("IPv6 text differs from inet_ntop", text);

  // Socket v4: the address ends at the first ':'.
  bool sok4 = false;
  SocketAddrV4 want_s4{};
  if (!has_nul) {
    const usize colon = text.find(':');
    if (colon != std::string::npos && pton4(text.substr(0, colon), want_s4.ip.octets) &&
        decimal_at_most(text.substr(colon + 1), 65535)) {
      sok4 = true;
      want_s4.port = u16(decimal(text.substr(colon + 1)));
    }
  }
  auto rs4 = SocketAddrV4::parse_ascii(input);
  if (rs4.is_ok() != sok4) fail("socket v4 verdict differs from the model", text);
  if (sok4 && !(rs4.value() == want_s4)) fail("socket v4 value differs from the model", text);
  if (rs4.is_err() && rs4.err().kind != AddrKind::SocketV4) fail("socket v4 error kind", text);

  // Socket v6: IPv6 text holds neither '%' nor ']', so the first of each ends it.
  bool sok6 = false;
  SocketAddrV6 want_s6{};
  if (!has_nul && !text.empty() && text[0] == '[') {
    const usize close = text.find(']');
    if (close != std::string::npos) {
      const std::string inside = text.substr(1, close - 1);
      const usize pct = inside.find('%');
      const std::string addr = inside.substr(0, pct);
      const bool scope_ok =
          pct == std::string::npos || decimal_at_most(inside.substr(pct + 1), 0xffffffffu);
      const std::string after = text.substr(close + 1);
      if (scope_ok && pton6(addr, want_s6.ip.octets) && after.size() > 1 && after[0] == ':' &&
          decimal_at_most(after.substr(1), 65535)) {
        sok6 = true;
        want_s6.port = u16(decimal(after.substr(1)));
        want_s6.scope_id = pct == std::string::npos ? 0 : u32(decimal(inside.substr(pct + 1)));
      }
    }
  }
  auto rs6 = SocketAddrV6::parse_ascii(input);
  if (rs6.is_ok() != sok6) fail("socket v6 verdict differs from the model", text);
  if (sok6 && !(rs6.value() == want_s6)) fail("socket v6 value differs from the model", text);
  if (rs6.is_err() && rs6.err().kind != AddrKind::SocketV6) fail("socket v6 error kind", text);

  auto rs = SocketAddr::parse_ascii(input);
  if (rs.is_ok() != (sok4 || sok6)) fail("socket verdict is not v4-or-v6", text);
  if (sok4 && !(rs.value() == SocketAddr(want_s4))) fail("socket is not the v4 value", text);
  if (!sok4 && sok6 && !(rs.value() == SocketAddr(want_s6))) fail("socket is not the v6 value", text);
  if (rs.is_err() && rs.err().kind != AddrKind::Socket) fail("socket error kind", text);

  // What is accepted shows as text that reads back as the same value.
  if (rs.is_ok()) {
    const std::string shown = show(socket_addr::display_socket_addr, rs.value());
    auto back = SocketAddr::parse_ascii(
        Slice<const u8>{reinterpret_cast<const u8*>(shown.data()), shown.size()});
    if (back.is_err() || !(back.value() == rs.value())) fail("socket text does not read back", text);
  }
  if (rip.is_ok()) {
    const std::string shown = show(ip_addr::display_ip_addr, rip.value());
    auto back =
        IpAddr::parse_ascii(Slice<const u8>{reinterpret_cast<const u8*>(shown.data()), shown.size()});
    if (back.is_err() || !(back.value() == rip.value())) fail("address text does not read back", text);
  }
}

// The padding rule, written out: truncate to the precision (the texts are ASCII), then
// fill to the width, left by default.
std::string padded(const std::string& s, const fmtc::FormattingOptions& o) {
  std::string t = s;
  if ((o.flags & fmtc::flags::PRECISION) && t.size() > o.precision) t.resize(o.precision);
  if (!(o.flags & fmtc::flags::WIDTH) || t.size() >= o.width) return t;
  const usize pad = o.width - t.size();
  usize before = 0;
  switch (fmtc::flags::alignment_of(o.flags)) {
    case fmtc::Alignment::Right: before = pad; break;
    case fmtc::Alignment::Center: before = pad / 2; break;
    default: break;
  }
  std::string fill;
  fuzz::append_utf8(fill, o.flags & fmtc::flags::FILL_MASK);
  std::string out;
  for (usize i = 0; i < before; ++i) out += fill;
  out += t;
  for (usize i = before; i < pad; ++i) out += fill;
  return out;
}

template <class T>
void check_display(fmtc::FormatFn fn, const T& v, const std::string& plain,
                   const fmtc::FormattingOptions& o, usize fail_at) {
  if (show(fn, v) != plain) fail("Display differs from the expected text", plain);
  fuzz::RecordingSink sink;
  fmtc::Formatter f(sink.as_write(), o);
  if (fn(&v, &f) != fmtc::Result::Ok) fail("padded display failed", plain);
  if (sink.output() != padded(plain, o)) fail("padded display differs from the rule", plain);
  // A refused write is reported (the sink aborts on any write after it); text that is
  // not empty takes at least one write.
  fuzz::RecordingSink refusing(fail_at);
  fmtc::Formatter g(refusing.as_write(), o);
  const bool failed = fn(&v, &g) != fmtc::Result::Ok;
  if (!failed && fail_at == 0 && !padded(plain, o).empty())
    fail("a refused first write was not reported", plain);
}

void check_values(fuzz::FuzzInput& in) {
  Ipv6Addr a6;
  Ipv4Addr a4;
  for (u8& o : a6.octets) o = in.take<u8>();
  for (u8& o : a4.octets) o = in.take<u8>();
  const u16 port = in.take<u16>();
  const u32 scope = in.flag() ? in.take<u32>() : 0;
  const u32 flow = in.take<u32>();
  fmtc::FormattingOptions o{fmtc::flags::DEFAULT, 0, 0};
  static constexpr u32 FILLS[] = {' ', '*', 0xE9, 0x2192, 0x1F600};
  o.flags = fmtc::flags::with_fill_and_align(o.flags, FILLS[in.below(5)],
                                             fmtc::Alignment(in.below(4)));
  if (in.flag()) {
    o.flags |= fmtc::flags::WIDTH;
    o.width = u16(in.below(80));
  }
  if (in.flag()) {
    o.flags |= fmtc::flags::PRECISION;
    o.precision = u16(in.below(70));
  }
  const usize fail_at = in.below(4);

  const std::string t6 = expected_v6(a6);
  const std::string t4 = expected_v4(a4);
  check_display(ip_addr::display_ipv6_addr, a6, t6, o, fail_at);
  check_display(ip_addr::debug_ipv6_addr, a6, t6, o, fail_at);
  check_display(ip_addr::display_ipv4_addr, a4, t4, o, fail_at);
  check_display(ip_addr::display_ip_addr, IpAddr(a6), t6, o, fail_at);
  check_display(ip_addr::display_ip_addr, IpAddr(a4), t4, o, fail_at);

  const std::string s4 = t4 + ":" + std::to_string(port);
  std::string s6 = "[" + t6;
  if (scope != 0) s6 += "%" + std::to_string(scope);
  s6 += "]:" + std::to_string(port);
  const SocketAddrV4 sa4{a4, port};
  const SocketAddrV6 sa6{a6, port, flow, scope};
  check_display(socket_addr::display_socket_addr_v4, sa4, s4, o, fail_at);
  check_display(socket_addr::display_socket_addr_v6, sa6, s6, o, fail_at);
  check_display(socket_addr::debug_socket_addr, SocketAddr(sa6), s6, o, fail_at);
  check_display(socket_addr::display_socket_addr, SocketAddr(sa4), s4, o, fail_at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    const usize n = size - 1;
    u8* t = new u8[n == 0 ? 1 : n];
    if (n != 0) std::memcpy(t, data + 1, n);
    check_text(t, n);
    delete[] t;
  } else {
    fuzz::FuzzInput in(data + 1, size - 1);
    check_values(in);
  }
  return 0;
}
