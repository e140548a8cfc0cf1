// The lines of "/proc/self/cgroup": `parse_cgroup_line` on every line of the input and
// `choose_group` on the whole of it, against a plain reading written out here.
//
// Expected, per line: fewer than three ':'-separated fields is no entry; an empty second
// field is a version-2 entry; a second field that is UTF-8 with "cpu" among its
// comma-separated items is a version-1 entry; the group path is the third field (the rest of
// the line) without its first byte, inside the line. The chosen group is the last
// version-1 entry, else the first version-2 entry.
// Input: the text, as it is, in an allocation of exactly its length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "std/sys/thread/unix/cgroups.h"
#include "support/utf8_reference.h"

using namespace quon;
namespace cg = quon::std::sys::thread::unix::cgroups;

namespace {

[[noreturn]] void fail(const char* what, const u8* t, usize n) {
  ::std::fprintf(stderr, "cgroup_line: %s; input of %zu bytes:", what, n);
  for (usize i = 0; i < n && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(t[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

struct Ref {
  cg::LineKind kind;
  const u8* path;
  usize path_len;
};

Ref reference(const u8* l, usize n) {
  const u8* c1 = static_cast<const u8*>(::std::memchr(l, ':', n));
  if (c1 == nullptr) return {cg::LineKind::Other, nullptr, 0};
  const u8* f1 = c1 + 1;
  const u8* c2 = static_cast<const u8*>(::std::memchr(f1, ':', usize(l + n - f1)));
  if (c2 == nullptr) return {cg::LineKind::Other, nullptr, 0};
  const u8* f2 = c2 + 1;
  usize f2_len = usize(l + n - f2);
  const u8* path = f2_len == 0 ? f2 : f2 + 1;
  usize path_len = f2_len == 0 ? 0 : f2_len - 1;
  usize f1_len = usize(c2 - f1);
  if (f1_len == 0) return {cg::LineKind::V2, path, path_len};
  if (quon_test::reference_validate(::std::vector<u8>(f1, c2)).has_value())
    return {cg::LineKind::Other, nullptr, 0};
  for (const u8* s = f1; s <= c2;) {
    const u8* e = s;
    while (e < c2 && *e != ',') ++e;
    if (e - s == 3 && ::std::memcmp(s, "cpu", 3) == 0) return {cg::LineKind::V1Cpu, path, path_len};
    s = e + 1;
  }
  return {cg::LineKind::Other, nullptr, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  u8* t = new u8[size];
  if (size != 0) ::std::memcpy(t, data, size);
  const usize n = size;

  int chosen = 0;  // 0 none, 1 or 2: the version
  const u8* chosen_path = nullptr;
  usize chosen_len = 0;
  for (usize start = 0;;) {
    const u8* nl = static_cast<const u8*>(::std::memchr(t + start, '\n', n - start));
    usize end = nl != nullptr ? usize(nl - t) : n;
    Ref want = reference(t + start, end - start);
    cg::CgroupLine got = cg::parse_cgroup_line(t + start, end - start);
    if (got.kind != want.kind) fail("parse_cgroup_line gave another kind", t, n);
    if (want.kind != cg::LineKind::Other &&
        (got.group_path.ptr != want.path || got.group_path.len != want.path_len))
      fail("parse_cgroup_line gave another path", t, n);
    if (want.kind == cg::LineKind::V1Cpu || (want.kind == cg::LineKind::V2 && chosen == 0)) {
      chosen = want.kind == cg::LineKind::V1Cpu ? 1 : 2;
      chosen_path = want.path;
      chosen_len = want.path_len;
    }
    if (nl == nullptr) break;
    start = end + 1;
  }

  auto e = cg::choose_group(t, n);
  if (e.is_some() != (chosen != 0)) fail("choose_group disagrees on whether a group is chosen", t, n);
  if (e.is_some() && (int(e->version) != chosen || e->group_path.ptr != chosen_path ||
                      e->group_path.len != chosen_len))
    fail("choose_group chose another line", t, n);
  delete[] t;
  return 0;
}
