// The control-group CPU quota of the calling process, in whole CPUs rounded down, for
// `std::thread::available_parallelism`.
//
// The process's group comes from "/proc/self/cgroup": a line "<id>:<controllers>:<path>"
// whose controller list holds exactly "cpu" is a version-1 group and wins over everything
// before it; a line with an empty list is the version-2 group and is taken only while
// nothing is chosen yet. Version 2 walks from the group's directory under "/sys/fs/cgroup"
// up to that root reading each "cpu.max" ("<limit> <period>"); version 1 takes the first of
// "/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct" and the cpu mount the mount table names
// ("/proc/self/mountinfo") where the group's directory exists and walks up to that mount
// point reading "cpu.cfs_quota_us" and "cpu.cfs_period_us". Each level with a limit and a
// period above zero gives limit / period; the answer is the smallest of them. Nothing here
// fails: a missing or unreadable file, text that is not UTF-8 and numbers that do not parse
// only leave the quota unknown (`QUOTA_UNKNOWN`, the largest word), and the files are read
// afresh on every call.
//
// Every file name the walk uses comes from a `Roots` record, so tests point the walk at a
// fixture tree; `quota()` is the walk over the system's own files. The line parsers take
// (pointer, length) so a fuzz target hands them its bytes as they are.
//
// Paths are handled as byte strings here, below the path module: joining follows the path
// rules (an absolute piece replaces what was there), and "starts with" and "remove the last
// component" compare and cut whole components, never raw prefixes.
//
//   usize q = cgroups::quota();                       // QUOTA_UNKNOWN: no limit found
//   usize t = cgroups::quota_at(fixture_roots);       // the same walk over a test tree
//   CpuMax m = cgroups::parse_cpu_max(p, n);          // one "cpu.max" file's text
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::std::sys::thread::unix::cgroups {

// No quota is known (no group, no limit, or something could not be read).
inline constexpr usize QUOTA_UNKNOWN = ~usize(0);

// Where the quota walk looks; `SYSTEM_ROOTS` are the system's own files.
struct Roots {
  Str proc_cgroup;     // the process's groups, one "<id>:<controllers>:<path>" per line
  Str proc_mountinfo;  // the mount table, one mount per line
  Str unified;         // the version-2 hierarchy's mount root
  Str v1_cpu;          // the version-1 cpu mount points tried before the mount table
  Str v1_cpu_cpuacct;
};

inline constexpr Roots SYSTEM_ROOTS{
    Str::lit("/proc/self/cgroup"), Str::lit("/proc/self/mountinfo"), Str::lit("/sys/fs/cgroup"),
    Str::lit("/sys/fs/cgroup/cpu"), Str::lit("/sys/fs/cgroup/cpu,cpuacct")};

// The quota over `SYSTEM_ROOTS`.
usize quota();
// The quota over `roots`.
usize quota_at(const Roots& roots);

// ---- The pieces of the walk, for its tests and fuzz targets ----

enum class Version : u8 { V1 = 1, V2 = 2 };

// What one line of "/proc/self/cgroup" says. `Other` leaves the choice as it was: a
// controller list without "cpu", one that is not UTF-8, or fewer than three fields.
enum class LineKind : u8 { Other, V1Cpu, V2 };
struct CgroupLine {
  LineKind kind;
  // The third field (which may hold ':') without its first byte, the leading '/'; empty
  // when the field is. Points into the line. Meaningless for `Other`.
  Slice<const u8> group_path;
};
CgroupLine parse_cgroup_line(const u8* line, usize len);

struct CgroupEntry {
  Version version;
  Slice<const u8> group_path;  // into the text
};
// The chosen group of a whole "/proc/self/cgroup" text (lines split at '\n'): the last
// version-1 cpu line, else the first version-2 line; nothing when neither occurs.
Option<CgroupEntry> choose_group(const u8* text, usize len);

// One "cpu.max" file, as read. Only its first line counts: "<limit> <period>" split at
// single spaces, each an unsigned decimal word. The kernel's word "max" as the limit (no
// limit) does not parse and so gives no quota.
enum class CpuMaxKind : u8 {
  EndWalk,  // no first line, or no period: the walk stops here
  NoQuota,  // not UTF-8, a number that does not parse, or a period of 0: go on upwards
  Quota,    // limit / period in `quota`
};
struct CpuMax {
  CpuMaxKind kind;
  usize quota;
};
CpuMax parse_cpu_max(const u8* text, usize len);

// One version-1 value file ("cpu.cfs_quota_us", "cpu.cfs_period_us"): UTF-8, trimmed of
// white space, an unsigned decimal word. "-1" (no limit) gives nothing.
Option<usize> parse_cfs_value(const u8* text, usize len);

// One line of "/proc/self/mountinfo" (with or without its '\n'), read against the group
// path from "/proc/self/cgroup".
enum class MountKind : u8 {
  End,    // not UTF-8, fewer than eight fields, or a root not starting with '/': the
          // search ends with nothing
  Skip,   // not a version-1 cpu mount, or the group is not below its root
  Found,  // `mount_point` (the fifth field) and `relative` (the group path past the root)
};
struct MountLine {
  MountKind kind;
  Slice<const u8> mount_point;  // into the line
  Slice<const u8> relative;     // into the group path
};
MountLine parse_mountinfo_line(const u8* line, usize len, Slice<const u8> group_path);

// The version-1 cpu mount from the mount table at `mountinfo`: the mount point (owned) and
// the group path relative to it (into `group_path`). Nothing when the file cannot be read,
// a line is not UTF-8, or no line matches first.
struct Mount {
  Vec<u8> mount_point;
  Slice<const u8> relative;
};
Option<Mount> find_mountpoint(Slice<const u8> group_path, Str mountinfo);

}  // namespace quon::std::sys::thread::unix::cgroups
