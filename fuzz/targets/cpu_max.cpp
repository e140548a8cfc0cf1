// The control-group limit files: `parse_cpu_max` on a "cpu.max" text and `parse_cfs_value`
// on a version-1 value file, against a plain reading written out here.
//
// Expected for cpu.max: text that is not UTF-8 gives no quota; an empty text, or a first
// line (up to '\n', a '\r' before it dropped) without a space, ends the walk; otherwise the
// pieces before the first and second space are limit and period, each an optional '+' and
// decimal digits fitting 32 bits, and a period above 0 gives limit / period (anything else
// no quota). For a value file of ASCII: trimmed of ASCII white space, the same number
// grammar (non-ASCII text is checked only not to crash, its white space being Unicode's).
// Input: the text, as it is, in an allocation of exactly its length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "std/sys/thread/unix/cgroups.h"
#include "support/utf8_reference.h"

using namespace quon;
namespace cg = quon::std::sys::thread::unix::cgroups;

namespace {

[[noreturn]] void fail(const char* what, const u8* t, usize n) {
  ::std::fprintf(stderr, "cpu_max: %s; input of %zu bytes:", what, n);
  for (usize i = 0; i < n && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(t[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

::std::optional<u32> word(const ::std::string& s) {
  usize i = !s.empty() && s[0] == '+' ? 1 : 0;
  if (i == s.size()) return ::std::nullopt;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return ::std::nullopt;
    v = v * 10 + unsigned(s[i] - '0');
    if (v > 0xffffffffull) return ::std::nullopt;
  }
  return u32(v);
}

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  u8* t = new u8[size];
  if (size != 0) ::std::memcpy(t, data, size);
  const usize n = size;
  const ::std::string s(reinterpret_cast<const char*>(t), n);
  const bool utf8 = !quon_test::reference_validate(::std::vector<u8>(t, t + n)).has_value();

  cg::CpuMaxKind kind = cg::CpuMaxKind::NoQuota;
  usize quota = 0;
  if (utf8 && n == 0) {
    kind = cg::CpuMaxKind::EndWalk;
  } else if (utf8) {
    usize nl = s.find('\n');
    ::std::string line = s.substr(0, nl);
    if (nl != ::std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    usize sp = line.find(' ');
    if (sp == ::std::string::npos) {
      kind = cg::CpuMaxKind::EndWalk;
    } else {
      usize sp2 = line.find(' ', sp + 1);
      auto limit = word(line.substr(0, sp));
      auto period = word(line.substr(sp + 1, sp2 == ::std::string::npos ? ::std::string::npos : sp2 - sp - 1));
      if (limit && period && *period != 0) {
        kind = cg::CpuMaxKind::Quota;
        quota = *limit / *period;
      }
    }
  }
  cg::CpuMax m = cg::parse_cpu_max(t, n);
  if (m.kind != kind) fail("parse_cpu_max gave another outcome", t, n);
  if (kind == cg::CpuMaxKind::Quota && m.quota != quota) fail("parse_cpu_max gave another quota", t, n);

  auto v = cg::parse_cfs_value(t, n);
  bool ascii = true;
  for (usize i = 0; i < n; ++i) ascii &= t[i] < 0x80;
  if (ascii) {
    usize b = 0, e = n;
    while (b < e && ascii_space(s[b])) ++b;
    while (e > b && ascii_space(s[e - 1])) --e;
    auto want = word(s.substr(b, e - b));
    if (v.is_some() != want.has_value()) fail("parse_cfs_value disagrees on a value", t, n);
    if (want && *v != *want) fail("parse_cfs_value gave another value", t, n);
  } else if (!utf8 && v.is_some()) {
    fail("parse_cfs_value took text that is not UTF-8", t, n);
  }
  delete[] t;
  return 0;
}
