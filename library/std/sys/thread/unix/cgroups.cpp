#include "std/sys/thread/unix/cgroups.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/char/methods.h"
#include "core/num.h"
#include "core/str/converts.h"
#include "core/str/validations.h"
#include "std/sys/fd/unix.h"
#include "std/sys/internal/small_c_string.h"
#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::thread::unix::cgroups {

namespace {

using Bytes = Slice<const u8>;

Bytes bytes_of(Str s) { return Bytes{s.bytes(), s.len}; }
Bytes bytes_of(const Vec<u8>& v) { return v.as_slice(); }

bool same(Bytes a, Bytes b) { return a.len == b.len && (a.len == 0 || __builtin_memcmp(a.ptr, b.ptr, a.len) == 0); }

usize min(usize a, usize b) { return a < b ? a : b; }

// ---- Paths as bytes ----
//
// The walk runs below the path module, so these few path rules are spelled out on bytes.
// They keep to the path type's meaning: components are the runs between '/' separators,
// "." components count for nothing, and a leading '/' is the root.

// The components of a path, front to back.
class Components {
 public:
  explicit Components(Bytes p) : p_(p), i_(0) {}
  // The next component, or an empty slice at the end.
  Bytes next() {
    for (;;) {
      while (i_ < p_.len && p_[i_] == '/') ++i_;
      usize start = i_;
      while (i_ < p_.len && p_[i_] != '/') ++i_;
      Bytes c = p_.sub(start, i_);
      if (c.len == 1 && c[0] == '.') continue;
      return c;
    }
  }
  // What is left after the components taken so far, without its leading separators and
  // "." components.
  Bytes rest() {
    usize save = i_;
    Bytes c = next();
    usize start = c.len == 0 ? p_.len : usize(c.ptr - p_.ptr);
    i_ = save;
    return p_.sub(start, p_.len);
  }

 private:
  Bytes p_;
  usize i_;
};

bool has_root(Bytes p) { return p.len != 0 && p[0] == '/'; }

// Whether `prefix`'s components begin `path`'s (both rooted, or neither). On success
// `rest` is the part of `path` after them.
bool strip_prefix(Bytes path, Bytes prefix, Bytes* rest) {
  if (has_root(path) != has_root(prefix)) return false;
  Components a(path), b(prefix);
  for (;;) {
    Bytes want = b.next();
    if (want.len == 0) {
      if (rest != nullptr) *rest = a.rest();
      return true;
    }
    if (!same(a.next(), want)) return false;
  }
}

bool starts_with(Bytes path, Bytes prefix) { return strip_prefix(path, prefix, nullptr); }

// Appends `piece` as the path rules join: an absolute piece replaces the path, otherwise a
// separator goes between unless the path is empty or already ends in one.
void push(Vec<u8>& path, Bytes piece) {
  if (has_root(piece)) path.clear();
  else if (path.len() != 0 && path.as_slice()[path.len() - 1] != '/') path.push('/');
  path.extend_from_slice(piece);
}
void push(Vec<u8>& path, Str piece) { push(path, bytes_of(piece)); }

// Removes the last component and the separators before it; false (and unchanged) when there
// is none, at the root or an empty path.
bool pop(Vec<u8>& path) {
  const u8* b = path.as_ptr();
  const usize floor = has_root(path.as_slice()) ? 1 : 0;
  usize end = path.len();
  for (;;) {
    while (end > floor && b[end - 1] == '/') --end;
    if (end > floor && b[end - 1] == '.' && (end - 1 == floor || b[end - 2] == '/')) {
      --end;
      continue;
    }
    break;
  }
  if (end == floor) return false;
  while (end > floor && b[end - 1] != '/') --end;
  while (end > floor && b[end - 1] == '/') --end;
  path.truncate(end);
  return true;
}

// ---- Files ----
//
// Files of /proc and the control-group file system report a size of 0, so a file is read
// until its end, however long it turns out to be.

// Replaces `out` with the whole content of the file at `path`; false on any failure.
bool read_whole(Bytes path, Vec<u8>& out, usize first_room) {
  out.clear();
  auto opened = internal::small_c_string::run_path_with_cstr(path, [](const char* c) {
    return pal::unix::cvt_r([&] { return ::open64(c, O_RDONLY | O_CLOEXEC); });
  });
  if (opened.is_err()) return false;
  fd::unix::FileDesc fd = fd::unix::FileDesc::from_raw_fd(opened.value());
  if (out.capacity() < first_room) out.reserve(first_room);
  for (;;) {
    if (out.capacity() == out.len()) out.reserve(32);
    auto n = fd.read(Slice<u8>{out.as_mut_ptr() + out.len(), out.capacity() - out.len()});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return false;
    }
    if (n.value() == 0) return true;
    out.set_len(out.len() + n.value());
  }
}

enum class Exists : u8 { Yes, No, Unknown };

// The system call itself, as for the descriptor form: glibc's own `stat64` entry is newer
// than the oldest supported glibc.
Exists exists(Bytes path) {
  auto r = internal::small_c_string::run_path_with_cstr(path, [](const char* c) {
    struct stat64 st;
    return pal::unix::cvt(long(::syscall(SYS_stat64, c, &st)));
  });
  if (r.is_ok()) return Exists::Yes;
  Option<i32> code = r.err().raw_os_error();
  if (code.is_some() && *code == ENOENT) return Exists::No;
  return Exists::Unknown;
}

// Reads the mount table a line at a time through an 8 KiB buffer, so the search stops
// reading at the line it wants.
class LineReader {
 public:
  explicit LineReader(fd::unix::FileDesc fd)
      : fd_(static_cast<fd::unix::FileDesc&&>(fd)), buf_(Vec<u8>::with_capacity(8192)), pos_(0) {}

  // Appends the next line (with its '\n', if it has one) to `line`; 0 bytes at the end of
  // the file, nothing on a read error.
  Option<usize> read_line(Vec<u8>& line) {
    usize taken = 0;
    for (;;) {
      if (pos_ == buf_.len()) {
        auto n = fd_.read(Slice<u8>{buf_.as_mut_ptr(), buf_.capacity()});
        if (n.is_err()) {
          if (n.err().is_interrupted()) continue;
          return None;
        }
        buf_.set_len(n.value());
        pos_ = 0;
        if (n.value() == 0) return taken;
      }
      const u8* start = buf_.as_ptr() + pos_;
      usize avail = buf_.len() - pos_;
      const void* nl = __builtin_memchr(start, '\n', avail);
      usize n = nl != nullptr ? usize(static_cast<const u8*>(nl) - start) + 1 : avail;
      line.extend_from_slice(Bytes{start, n});
      pos_ += n;
      taken += n;
      if (nl != nullptr) return taken;
    }
  }

 private:
  fd::unix::FileDesc fd_;
  Vec<u8> buf_;
  usize pos_;
};

// ---- Text ----

Option<Str> as_text(Bytes b) {
  auto r = core::str::converts::from_utf8(b);
  if (r.is_err()) return None;
  return r.value();
}

// Without white space (Unicode's White_Space) at either end.
Str trim(Str s) {
  const u8* begin = s.bytes();
  const u8* end = begin + s.len;
  for (;;) {
    const u8* at = begin;
    Option<u32> c = core::str::validations::next_code_point(&at, end);
    if (c.is_none() || !core::char_::methods::is_whitespace(*c)) break;
    begin = at;
  }
  for (;;) {
    const u8* at = end;
    Option<u32> c = core::str::validations::next_code_point_reverse(begin, &at);
    if (c.is_none() || !core::char_::methods::is_whitespace(*c)) break;
    end = at;
  }
  return Str{reinterpret_cast<const char*>(begin), usize(end - begin)};
}

Option<usize> parse_word(Bytes b) {
  auto r = core::num::usize_from_ascii_radix(b.ptr, b.len, 10);
  if (r.is_err()) return None;
  return r.value();
}

// Whether one of the comma-separated items of `list` is exactly `item`.
bool list_has(Bytes list, Str item) {
  usize start = 0;
  for (usize i = 0; i <= list.len; ++i) {
    if (i == list.len || list[i] == ',') {
      if (same(list.sub(start, i), bytes_of(item))) return true;
      start = i + 1;
    }
  }
  return false;
}

// The first `max` pieces of `s` split at `sep`, the last one holding the rest; returns how
// many there are.
usize split_fields(Bytes s, u8 sep, Bytes* out, usize max) {
  usize count = 0, start = 0;
  for (usize i = 0; count + 1 < max && i < s.len; ++i) {
    if (s[i] == sep) {
      out[count++] = s.sub(start, i);
      start = i + 1;
    }
  }
  out[count++] = s.sub(start, s.len);
  return count;
}

// ---- The walks ----

struct Scratch {
  Vec<u8> path;
  Vec<u8> file;
};

usize quota_v2(const Roots& roots, Bytes group, Scratch& s) {
  Bytes root = bytes_of(roots.unified);
  Vec<u8>& path = s.path;
  path.clear();
  path.extend_from_slice(root);
  push(path, group);
  push(path, Str::lit("cgroup.controllers"));
  if (exists(bytes_of(path)) != Exists::Yes) return QUOTA_UNKNOWN;
  pop(path);

  usize quota = QUOTA_UNKNOWN;
  while (starts_with(bytes_of(path), root)) {
    push(path, Str::lit("cpu.max"));
    if (read_whole(bytes_of(path), s.file, 0)) {
      CpuMax m = parse_cpu_max(s.file.as_ptr(), s.file.len());
      if (m.kind == CpuMaxKind::EndWalk) break;
      if (m.kind == CpuMaxKind::Quota) quota = min(quota, m.quota);
    }
    pop(path);
    // At the top of the file system there is nothing left to climb (a root of "/").
    if (!pop(path)) break;
  }
  return quota;
}

Option<usize> read_cfs_value(Vec<u8>& dir, Str name, Vec<u8>& file) {
  push(dir, name);
  bool ok = read_whole(bytes_of(dir), file, 0);
  pop(dir);
  if (!ok) return None;
  return parse_cfs_value(file.as_ptr(), file.len());
}

usize walk_v1(Bytes mount, Scratch& s) {
  usize quota = QUOTA_UNKNOWN;
  while (starts_with(bytes_of(s.path), mount)) {
    Option<usize> limit = read_cfs_value(s.path, Str::lit("cpu.cfs_quota_us"), s.file);
    Option<usize> period = read_cfs_value(s.path, Str::lit("cpu.cfs_period_us"), s.file);
    if (limit.is_some() && period.is_some() && *period > 0) quota = min(quota, *limit / *period);
    if (!pop(s.path)) break;
  }
  return quota;
}

usize quota_v1(const Roots& roots, Bytes group, Scratch& s) {
  const Str fixed[2] = {roots.v1_cpu, roots.v1_cpu_cpuacct};
  for (Str mount : fixed) {
    s.path.clear();
    s.path.extend_from_slice(bytes_of(mount));
    push(s.path, group);
    if (exists(bytes_of(s.path)) == Exists::Yes) return walk_v1(bytes_of(mount), s);
  }
  Option<Mount> found = find_mountpoint(group, roots.proc_mountinfo);
  if (found.is_none()) return QUOTA_UNKNOWN;
  s.path.clear();
  s.path.extend_from_slice(bytes_of(found->mount_point));
  push(s.path, found->relative);
  if (exists(bytes_of(s.path)) != Exists::Yes) return QUOTA_UNKNOWN;
  return walk_v1(bytes_of(found->mount_point), s);
}

}  // namespace

CgroupLine parse_cgroup_line(const u8* line, usize len) {
  Bytes fields[3];
  if (split_fields(Bytes{line, len}, ':', fields, 3) < 3) return {LineKind::Other, {}};
  // The kernel always begins the path with '/'; an empty field stays empty.
  Bytes path = fields[2].len != 0 ? fields[2].sub(1, fields[2].len) : fields[2];
  if (fields[1].len == 0) return {LineKind::V2, path};
  if (as_text(fields[1]).is_some() && list_has(fields[1], Str::lit("cpu"))) return {LineKind::V1Cpu, path};
  return {LineKind::Other, {}};
}

Option<CgroupEntry> choose_group(const u8* text, usize len) {
  Option<CgroupEntry> chosen = None;
  usize start = 0;
  for (usize i = 0; i <= len; ++i) {
    if (i != len && text[i] != '\n') continue;
    CgroupLine l = parse_cgroup_line(text + start, i - start);
    if (l.kind == LineKind::V1Cpu) chosen = CgroupEntry{Version::V1, l.group_path};
    else if (l.kind == LineKind::V2 && chosen.is_none()) chosen = CgroupEntry{Version::V2, l.group_path};
    start = i + 1;
  }
  return chosen;
}

CpuMax parse_cpu_max(const u8* text, usize len) {
  Option<Str> t = as_text(Bytes{text, len});
  if (t.is_none()) return {CpuMaxKind::NoQuota, 0};
  // The first line: up to the first '\n' (without a '\r' before it); an empty text has none.
  if (len == 0) return {CpuMaxKind::EndWalk, 0};
  usize end = 0;
  while (end < len && text[end] != '\n') ++end;
  if (end < len && end > 0 && text[end - 1] == '\r') --end;
  Bytes parts[3];
  if (split_fields(Bytes{text, end}, ' ', parts, 3) < 2) return {CpuMaxKind::EndWalk, 0};
  // A third piece ("a b c") is split off and ignored.
  Option<usize> limit = parse_word(parts[0]);
  Option<usize> period = parse_word(parts[1]);
  if (limit.is_none() || period.is_none() || *period == 0) return {CpuMaxKind::NoQuota, 0};
  return {CpuMaxKind::Quota, *limit / *period};
}

Option<usize> parse_cfs_value(const u8* text, usize len) {
  Option<Str> t = as_text(Bytes{text, len});
  if (t.is_none()) return None;
  return parse_word(bytes_of(trim(*t)));
}

MountLine parse_mountinfo_line(const u8* line, usize len, Bytes group_path) {
  const MountLine end{MountKind::End, {}, {}};
  const MountLine skip{MountKind::Skip, {}, {}};
  Option<Str> text = as_text(Bytes{line, len});
  if (text.is_none()) return end;
  Bytes l = bytes_of(trim(*text));
  // Five fields from the front (the fourth is the root within the file system, the fifth
  // the mount point) and three from the back (file-system type, source, super-block
  // options), none shared.
  constexpr usize FRONT = 5, BACK = 3;
  usize count = 1;
  for (usize i = 0; i < l.len; ++i) count += l[i] == ' ';
  if (count < FRONT + BACK) return end;
  Bytes front[FRONT + 1];
  split_fields(l, ' ', front, FRONT + 1);
  Bytes root = front[3];
  Bytes mount_point = front[4];
  Bytes back[BACK];
  usize stop = l.len;
  for (usize k = 0; k < BACK; ++k) {
    usize i = stop;
    while (i > 0 && l[i - 1] != ' ') --i;
    back[k] = l.sub(i, stop);
    stop = i - 1;
  }
  Bytes options = back[0], type = back[2];
  if (!same(type, bytes_of(Str::lit("cgroup"))) || !list_has(options, Str::lit("cpu"))) return skip;
  if (!has_root(root)) return end;
  root = root.sub(1, root.len);
  Bytes relative;
  if (!strip_prefix(group_path, root, &relative)) return skip;
  return {MountKind::Found, mount_point, relative};
}

Option<Mount> find_mountpoint(Bytes group_path, Str mountinfo) {
  auto opened = internal::small_c_string::run_path_with_cstr(bytes_of(mountinfo), [](const char* c) {
    return pal::unix::cvt_r([&] { return ::open64(c, O_RDONLY | O_CLOEXEC); });
  });
  if (opened.is_err()) return None;
  LineReader reader(fd::unix::FileDesc::from_raw_fd(opened.value()));
  Vec<u8> line = Vec<u8>::with_capacity(256);
  for (;;) {
    line.clear();
    Option<usize> n = reader.read_line(line);
    if (n.is_none() || *n == 0) return None;
    MountLine m = parse_mountinfo_line(line.as_ptr(), line.len(), group_path);
    if (m.kind == MountKind::End) return None;
    if (m.kind == MountKind::Found) {
      Vec<u8> owned = Vec<u8>::with_capacity(m.mount_point.len);
      owned.extend_from_slice(m.mount_point);
      return Mount{static_cast<Vec<u8>&&>(owned), m.relative};
    }
  }
}

usize quota_at(const Roots& roots) {
  Scratch s{Vec<u8>::with_capacity(128), Vec<u8>()};
  // The group text stays in `group_text`: the chosen path points into it.
  Vec<u8> group_text;
  if (!read_whole(bytes_of(roots.proc_cgroup), group_text, 128)) return QUOTA_UNKNOWN;
  Option<CgroupEntry> entry = choose_group(group_text.as_ptr(), group_text.len());
  if (entry.is_none()) return QUOTA_UNKNOWN;
  if (entry->version == Version::V2) return quota_v2(roots, entry->group_path, s);
  return quota_v1(roots, entry->group_path, s);
}

usize quota() { return quota_at(SYSTEM_ROOTS); }

}  // namespace quon::std::sys::thread::unix::cgroups
