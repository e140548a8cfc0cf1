// One line of "/proc/self/mountinfo": `parse_mountinfo_line` against the group path of the
// process, with a plain reading written out here for lines of ASCII (where white space is
// ASCII white space) and the promises that hold for every line.
//
// Expected, for an ASCII line trimmed of white space and split at single spaces: fewer
// than eight fields ends the search; the third field from the end must be "cgroup" and
// the last one must list "cpu", else the line is skipped; the fourth field (the root) must
// begin with '/', else the search ends; the group path must begin with the root's
// components, else the line is skipped; then the mount point is the fifth field and the
// relative path is the group path past the root's components. For every line: a found
// mount point lies inside the line and holds no space, and the relative path is a tail of
// the group path.
// Input: a byte k, then k % 64 bytes of group path, then the line; each in an allocation
// of exactly its length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "std/sys/thread/unix/cgroups.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace cg = quon::std::sys::thread::unix::cgroups;

namespace {

[[noreturn]] void fail(const char* what, const ::std::string& group, const ::std::string& line) {
  ::std::fprintf(stderr, "mountinfo_line: %s; group \"%s\", line of %zu bytes:", what, group.c_str(),
                 line.size());
  for (usize i = 0; i < line.size() && i < 96; ++i) ::std::fprintf(stderr, " %02x", unsigned(u8(line[i])));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

::std::vector<::std::string> split(const ::std::string& s, char sep) {
  ::std::vector<::std::string> out;
  usize start = 0;
  for (usize i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Path components: the runs between '/', without empty and "." ones.
::std::vector<::std::string> components(const ::std::string& p) {
  ::std::vector<::std::string> out;
  for (const ::std::string& c : split(p, '/'))
    if (!c.empty() && c != ".") out.push_back(c);
  return out;
}

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Ref {
  cg::MountKind kind;
  ::std::string mount_point;
  ::std::vector<::std::string> relative;
};

Ref reference(::std::string line, const ::std::string& group) {
  while (!line.empty() && ascii_space(line.back())) line.pop_back();
  usize lead = 0;
  while (lead < line.size() && ascii_space(line[lead])) ++lead;
  line.erase(0, lead);
  auto f = split(line, ' ');
  if (f.size() < 8) return {cg::MountKind::End, {}, {}};
  bool has_cpu = false;
  for (const ::std::string& o : split(f.back(), ',')) has_cpu |= o == "cpu";
  if (f[f.size() - 3] != "cgroup" || !has_cpu) return {cg::MountKind::Skip, {}, {}};
  if (f[3].empty() || f[3][0] != '/') return {cg::MountKind::End, {}, {}};
  ::std::string root = f[3].substr(1);
  bool group_rooted = !group.empty() && group[0] == '/';
  bool root_rooted = !root.empty() && root[0] == '/';
  if (group_rooted != root_rooted) return {cg::MountKind::Skip, {}, {}};
  auto g = components(group), r = components(root);
  if (r.size() > g.size()) return {cg::MountKind::Skip, {}, {}};
  for (usize i = 0; i < r.size(); ++i)
    if (g[i] != r[i]) return {cg::MountKind::Skip, {}, {}};
  return {cg::MountKind::Found, f[4], ::std::vector<::std::string>(g.begin() + r.size(), g.end())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  Slice<const u8> g = in.bytes(in.take<u8>() % 64);
  Slice<const u8> l = in.rest();
  u8* group = new u8[g.len];
  u8* line = new u8[l.len];
  if (g.len != 0) ::std::memcpy(group, g.ptr, g.len);
  if (l.len != 0) ::std::memcpy(line, l.ptr, l.len);
  const ::std::string gs(reinterpret_cast<const char*>(group), g.len);
  const ::std::string ls(reinterpret_cast<const char*>(line), l.len);

  cg::MountLine m = cg::parse_mountinfo_line(line, l.len, Slice<const u8>{group, g.len});
  if (m.kind == cg::MountKind::Found) {
    if (m.mount_point.ptr < line || m.mount_point.ptr + m.mount_point.len > line + l.len)
      fail("the mount point is not inside the line", gs, ls);
    if (::std::memchr(m.mount_point.ptr, ' ', m.mount_point.len) != nullptr)
      fail("the mount point holds a space", gs, ls);
    if (m.relative.ptr < group || m.relative.ptr + m.relative.len != group + g.len)
      fail("the relative path is not a tail of the group path", gs, ls);
  }
  bool ascii = true;
  for (usize i = 0; i < l.len; ++i) ascii &= line[i] < 0x80;
  if (ascii) {
    Ref want = reference(ls, gs);
    if (m.kind != want.kind) fail("another outcome", gs, ls);
    if (want.kind == cg::MountKind::Found) {
      ::std::string mp(reinterpret_cast<const char*>(m.mount_point.ptr), m.mount_point.len);
      ::std::string rel(reinterpret_cast<const char*>(m.relative.ptr), m.relative.len);
      if (mp != want.mount_point) fail("another mount point", gs, ls);
      if (components(rel) != want.relative) fail("another relative path", gs, ls);
      if (!rel.empty() && rel[0] == '/') fail("the relative path begins with a separator", gs, ls);
    }
  }
  delete[] group;
  delete[] line;
  return 0;
}
