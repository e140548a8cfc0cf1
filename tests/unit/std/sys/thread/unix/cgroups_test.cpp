// The control-group quota: the line parsers in tables, and the whole walk over fixture
// trees made in a temporary folder (version 1, version 2, nested groups, both at once, the
// mount-table lookup, missing and broken files), never over this machine's own groups.
#include "std/sys/thread/unix/cgroups.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace cg = quon::std::sys::thread::unix::cgroups;
using cg::CpuMaxKind;
using cg::LineKind;
using cg::MountKind;
using quon::Slice;
using quon::Str;
using quon::u8;
using quon::usize;
namespace fs = ::std::filesystem;

// Scenarios expect this where no usable limit is found. It is not the same answer as 0, which a
// limit below one cpu gives.
constexpr usize UNKNOWN = cg::QUOTA_UNKNOWN;

// Borrows the string's memory, so the string must outlive the pointer. The length travels
// separately because the parsers take a pointer and a size.
const u8* p(const ::std::string& s) { return reinterpret_cast<const u8*>(s.data()); }
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{p(s), s.size()}; }
::std::string str(Slice<const u8> b) { return ::std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
// A view like bytes() above: it stays valid only while the string lives and keeps its buffer.
Str as_str(const ::std::string& s) { return Str{s.data(), s.size()}; }

// A group line is split at its first two ':' into id, controller list and path. The leading '/' of
// the path is dropped, so "0::/user.slice/app" gives "user.slice/app", ready to be joined below a
// mount point.
TEST(CgroupLine, FieldsDecideTheVersion) {
  struct Case {
    ::std::string line;
    // An empty controller list selects V2. V1Cpu needs "cpu" as one item of the comma-separated
    // list, at any position.
    LineKind kind;
    ::std::string path;
  } cases[] = {
      {"0::/user.slice/app", LineKind::V2, "user.slice/app"},
      {"4:cpu,cpuacct:/docker/abc", LineKind::V1Cpu, "docker/abc"},
      {"4:cpuacct,cpu:/a", LineKind::V1Cpu, "a"},
      {"4:cpu:/a:b", LineKind::V1Cpu, "a:b"},  // the third field keeps its ':'
      {"5:cpuacct:/a", LineKind::Other, ""},   // "cpu" must be a whole item
      {"5:cpuset,memory:/a", LineKind::Other, ""},
      {"6:\xff,cpu:/a", LineKind::Other, ""},  // a list that is not UTF-8
      {"3:cpu", LineKind::Other, ""},          // two fields only
      {"", LineKind::Other, ""},
      {"0::", LineKind::V2, ""},               // an empty path stays empty
      {"0::/", LineKind::V2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    cg::CgroupLine l = cg::parse_cgroup_line(p(c.line), c.line.size());
    // Compared as int so that a failure prints plain numbers.
    EXPECT_EQ(int(l.kind), int(c.kind));
    // For Other the path has no meaning and is left unchecked; the "" in those rows is only a
    // filler.
    if (c.kind != LineKind::Other) {
      EXPECT_EQ(str(l.group_path), c.path);
    }
  }
}

// A version 1 cpu line is chosen whether it comes before or after the version 2 line. Duplicates
// differ by version: the first "0::" line is kept, while a later cpu line replaces an earlier one.
TEST(CgroupLine, VersionOneWinsOverVersionTwo) {
  struct Case {
    ::std::string text;
    int version;  // 0: nothing chosen
    ::std::string path;
  } cases[] = {
      {"0::/v2\n", 2, "v2"},
      {"4:cpu:/v1\n0::/v2\n", 1, "v1"},
      {"0::/v2\n4:cpu,cpuacct:/v1\n", 1, "v1"},
      {"0::/first\n0::/second\n", 2, "first"},
      {"4:cpu:/one\n4:cpu:/two", 1, "two"},  // the last cpu line, no final '\n'
      {"5:memory:/m\n2:cpuset:/s\n", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = cg::choose_group(p(c.text), c.text.size());
    // Must be an ASSERT, since the lines below dereference the option. A mismatch therefore ends
    // the whole test, and the remaining rows are not run.
    ASSERT_EQ(e.is_some(), c.version != 0);
    if (c.version == 0) continue;
    EXPECT_EQ(int(e->version), c.version);
    EXPECT_EQ(str(e->group_path), c.path);
  }
}

// The line is quota and period parted by one space, and the result is their quotient rounded down:
// 150000 / 100000 gives 1 and 50000 / 100000 gives 0. Text after the second piece or after the
// first line is ignored.
TEST(CgroupFiles, CpuMaxFirstLine) {
  struct Case {
    ::std::string text;
    // NoQuota means this level sets no limit and the walk goes on to the parent. EndWalk, for a
    // first line without a second piece, stops the walk, and parents are not looked at. A zero
    // period counts as NoQuota, so nothing is divided by it.
    CpuMaxKind kind;
    usize quota;
  } cases[] = {
      {"max 100000\n", CpuMaxKind::NoQuota, 0},
      {"150000 100000\n", CpuMaxKind::Quota, 1},
      {"50000 100000\n", CpuMaxKind::Quota, 0},
      {"400000 100000\nignored\n", CpuMaxKind::Quota, 4},
      {"200000 100000 extra", CpuMaxKind::Quota, 2},
      {"100000 100000\r\n", CpuMaxKind::Quota, 1},
      {"100000 0\n", CpuMaxKind::NoQuota, 0},
      {"abc 100000\n", CpuMaxKind::NoQuota, 0},
      {"300000  100000\n", CpuMaxKind::NoQuota, 0},  // the period is the empty piece
      {"99999999999 100000\n", CpuMaxKind::NoQuota, 0},  // above the machine word
      {"\xff 1\n", CpuMaxKind::NoQuota, 0},
      {"", CpuMaxKind::EndWalk, 0},
      {"\n", CpuMaxKind::EndWalk, 0},
      {"100000\n", CpuMaxKind::EndWalk, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cg::CpuMax m = cg::parse_cpu_max(p(c.text), c.text.size());
    EXPECT_EQ(int(m.kind), int(c.kind));
    // The quota is compared for this kind alone; the 0 in the other rows is not an expected value.
    if (c.kind == CpuMaxKind::Quota) {
      EXPECT_EQ(m.quota, c.quota);
    }
  }
}

// These files hold one number each. Anything that is not an unsigned number after trimming gives
// none, which is how "-1", the kernel's mark for no limit, ends up the same as a broken file.
TEST(CgroupFiles, VersionOneValues) {
  struct Case {
    ::std::string text;
    // The literal in the Unicode row is split in two because a hex escape takes in every hex digit
    // after it, so "\xa0" directly followed by 7 would be read as one escape.
    bool some;
    usize value;
  } cases[] = {
      {"100000\n", true, 100000},
      {" \t50000 \n", true, 50000},
      {"\xc2\xa0" "7\xe2\x80\x83", true, 7},  // Unicode white space trimmed too
      {"-1\n", false, 0},                      // no limit
      {"", false, 0},
      {"12 34\n", false, 0},
      {"\xff\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = cg::parse_cfs_value(p(c.text), c.text.size());
    // Guards the dereference below, as a failed ASSERT leaves the test.
    ASSERT_EQ(v.is_some(), c.some);
    if (c.some) {
      EXPECT_EQ(*v, c.value);
    }
  }
}

// A mount shows the hierarchy from its root field downwards, so that root must be taken off the
// group's path. With root "/docker" mounted at /mnt/cpu, the group "docker/x" becomes "x" and
// lives at /mnt/cpu/x; when root and group are equal, nothing is left.
TEST(MountinfoLine, FindsTheCpuMountBelowItsRoot) {
  // Carries the optional field "shared:13" before the lone "-". The /mnt/c row has no such field,
  // so both forms of the line are covered.
  const ::std::string tail = " rw,nosuid shared:13 - cgroup cgroup rw,cpu,cpuacct";
  struct Case {
    ::std::string line;
    ::std::string group;
    // Skip passes over a well-formed line that does not fit, and the search goes on. End is for a
    // line that cannot be used at all (too few fields, not UTF-8, a root without its leading '/')
    // and gives up the search, as MountTableSearch shows.
    MountKind kind;
    ::std::string mount_point, relative;
  } cases[] = {
      {"36 25 0:31 / /sys/fs/cgroup/cpu,cpuacct" + tail, "docker/x", MountKind::Found,
       "/sys/fs/cgroup/cpu,cpuacct", "docker/x"},
      {"36 25 0:31 /docker /mnt/cpu" + tail + "\n", "docker/x", MountKind::Found, "/mnt/cpu", "x"},
      {"  36 25 0:31 /docker/x /mnt/cpu" + tail + " \n", "docker/x", MountKind::Found, "/mnt/cpu", ""},
      {"30 25 0:26 / /mnt/c rw - cgroup cgroup rw,cpu", "g", MountKind::Found, "/mnt/c", "g"},
      // The root matches whole components only.
      {"36 25 0:31 /dock /mnt/cpu" + tail, "docker/x", MountKind::Skip, "", ""},
      {"36 25 0:31 /other /mnt/cpu" + tail, "docker/x", MountKind::Skip, "", ""},
      {"36 25 0:31 / /mnt/cpu rw - cgroup2 cgroup2 rw,cpu", "g", MountKind::Skip, "", ""},
      {"36 25 0:31 / /mnt/cpu rw - cgroup cgroup rw,cpuacct", "g", MountKind::Skip, "", ""},
      {"36 25 98:0 / / rw - ext4 /dev/root rw", "g", MountKind::Skip, "", ""},
      {"36 25 0:31 docker /mnt/cpu" + tail, "docker/x", MountKind::End, "", ""},
      {"1 2 3 / /m - cgroup", "g", MountKind::End, "", ""},  // seven fields
      {"", "g", MountKind::End, "", ""},
      {"36 25 0:31 / /mnt/\xff" + tail, "g", MountKind::End, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The group is passed without a leading '/', the form in which parse_cgroup_line returns it.
    cg::MountLine m = cg::parse_mountinfo_line(p(c.line), c.line.size(), bytes(c.group));
    EXPECT_EQ(int(m.kind), int(c.kind));
    if (c.kind != MountKind::Found) continue;
    EXPECT_EQ(str(m.mount_point), c.mount_point);
    EXPECT_EQ(str(m.relative), c.relative);
  }
}

// A folder in the temporary directory, removed again at the end.
class CgroupTree : public ::testing::Test {
 protected:
  // A fatal failure in here keeps the test body from running, so no test works with an empty
  // root_.
  void SetUp() override {
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* tmp = getenv("TMPDIR");
    ::std::string pattern = ::std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/cgroups-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and pattern
    // holds the real name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder: " << pattern;
    root_ = pattern;
  }
  void TearDown() override {
    ::std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(root_, ignored);
  }

  ::std::string at(const ::std::string& rel) const { return root_ + "/" + rel; }
  void dir(const ::std::string& rel) { fs::create_directories(at(rel)); }
  // Parent folders come first because a file stream does not create them. The temporary stream is
  // closed at the end of its statement, so the content is in place before the code under test
  // reads it. An existing file is replaced, which MountTableSearch relies on.
  void file(const ::std::string& rel, const ::std::string& content) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    ::std::ofstream(at(rel), ::std::ios::binary) << content;
  }

  // The roots of a system laid out under the fixture folder.
  cg::Roots roots() {
    // The returned Roots holds views into these strings, so they are kept in a member that
    // outlives the call. Calling roots() again assigns them anew; do not keep an earlier Roots
    // across that.
    names_ = {at("proc/cgroup"), at("proc/mountinfo"), at("sys/fs/cgroup"), at("sys/fs/cgroup/cpu"),
              at("sys/fs/cgroup/cpu,cpuacct")};
    // Filled by position: group file, mount table, version 2 root, then the two version 1 mount
    // points in the order they are tried.
    return cg::Roots{as_str(names_[0]), as_str(names_[1]), as_str(names_[2]), as_str(names_[3]),
                     as_str(names_[4])};
  }

  ::std::string root_;
  ::std::vector<::std::string> names_;
};

// One scenario: the process's group lines, the tree's files and folders ("{root}" in a text
// stands for the fixture folder), and the quota the walk must find.
struct Scenario {
  // Shown through SCOPED_TRACE, to tell which row failed.
  const char* name;
  ::std::string cgroup;  // empty: no such file
  ::std::vector<::std::pair<::std::string, ::std::string>> files;
  ::std::vector<::std::string> dirs;
  // Whole cpus, the smallest found on the way from the group up to its mount: 4 in the child and 2
  // in the parent give 2.
  usize quota;
};

::std::string expand(::std::string s, const ::std::string& root) {
  // The 6 is the length of "{root}". Each search starts from the beginning again, so the loop ends
  // only if root does not itself contain the marker.
  for (usize i; (i = s.find("{root}")) != ::std::string::npos;) s.replace(i, 6, root);
  return s;
}

// These prefixes match the paths in roots(). They are defined above SCENARIOS because
// namespace-level objects in one source file are initialized in order, and the table is built from
// them.
const ::std::string V2 = "sys/fs/cgroup/";
// Lies directly below V2, so a scenario can use V2 to put files one level above the version 1
// mount and show that they are not counted.
const ::std::string CPU = "sys/fs/cgroup/cpu/";
const ::std::string CPUACCT = "sys/fs/cgroup/cpu,cpuacct/";
// Ends in a newline, so further mount lines can be appended directly.
const ::std::string MOUNT_TAIL = " rw,nosuid - cgroup cgroup rw,cpu\n";

// An entry in the folder list can stand where a file is expected: "a/b/cpu.max" made as a folder
// cannot be read as a file, and the walk moves on to the parent's 3. In "v1 first mount point
// only" the empty folder under CPU is enough to settle the choice, so the limit under CPUACCT is
// not used. With "/grp" as the mount's root, "grp/sub" is read at "sub" (9) and then at the mount
// itself (8), giving 8.
const Scenario SCENARIOS[] = {
    {"v2 limit", "0::/app\n", {{V2 + "app/cgroup.controllers", "cpu\n"}, {V2 + "app/cpu.max", "150000 100000\n"}}, {}, 1},
    {"v2 max", "0::/app\n", {{V2 + "app/cgroup.controllers", ""}, {V2 + "app/cpu.max", "max 100000\n"}}, {}, UNKNOWN},
    {"v2 below one cpu", "0::/app\n", {{V2 + "app/cgroup.controllers", ""}, {V2 + "app/cpu.max", "50000 100000\n"}}, {}, 0},
    {"v2 parent smaller", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/b/cpu.max", "400000 100000\n"}, {V2 + "a/cpu.max", "200000 100000\n"}}, {}, 2},
    {"v2 child smaller", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/b/cpu.max", "300000 100000\n"}, {V2 + "a/cpu.max", "max 100000\n"}}, {}, 3},
    {"v2 root counts, above it not", "0::/a\n",
     {{V2 + "a/cgroup.controllers", ""}, {V2 + "cpu.max", "500000 100000\n"}, {"sys/fs/cpu.max", "100000 100000\n"}}, {}, 5},
    {"v2 group at the root", "0::/\n", {{V2 + "cgroup.controllers", ""}, {V2 + "cpu.max", "600000 100000\n"}}, {}, 6},
    {"v2 without cgroup.controllers", "0::/app\n", {{V2 + "app/cpu.max", "100000 100000\n"}}, {}, UNKNOWN},
    {"v2 empty cpu.max ends the walk", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/b/cpu.max", ""}, {V2 + "a/cpu.max", "100000 100000\n"}}, {}, UNKNOWN},
    {"v2 walk ends, keeps what it saw", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/b/cpu.max", "200000 100000\n"}, {V2 + "a/cpu.max", "100000\n"}, {V2 + "cpu.max", "100000 100000\n"}}, {}, 2},
    {"v2 unreadable cpu.max skipped", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/cpu.max", "300000 100000\n"}}, {V2 + "a/b/cpu.max"}, 3},
    {"v2 cpu.max not UTF-8 skipped", "0::/a/b\n",
     {{V2 + "a/b/cgroup.controllers", ""}, {V2 + "a/b/cpu.max", "\xff\xfe 1\n"}, {V2 + "a/cpu.max", "300000 100000\n"}}, {}, 3},
    {"v2 group path not UTF-8", "0::/g\xff\n", {{V2 + "g\xff/cgroup.controllers", ""}, {V2 + "g\xff/cpu.max", "200000 100000\n"}}, {}, 2},
    {"v1 cpu", "4:cpu,cpuacct:/grp\n",
     {{CPU + "grp/cpu.cfs_quota_us", "250000\n"}, {CPU + "grp/cpu.cfs_period_us", "100000\n"}}, {}, 2},
    {"v1 no limit", "4:cpu:/grp\n",
     {{CPU + "grp/cpu.cfs_quota_us", "-1\n"}, {CPU + "grp/cpu.cfs_period_us", "100000\n"}}, {}, UNKNOWN},
    {"v1 unparsable", "4:cpu:/grp\n",
     {{CPU + "grp/cpu.cfs_quota_us", "lots\n"}, {CPU + "grp/cpu.cfs_period_us", "100000\n"}}, {}, UNKNOWN},
    {"v1 period 0", "4:cpu:/grp\n",
     {{CPU + "grp/cpu.cfs_quota_us", "100000\n"}, {CPU + "grp/cpu.cfs_period_us", "0\n"}}, {}, UNKNOWN},
    {"v1 nested, parent smaller, not above the mount", "4:cpu:/a/b\n",
     {{CPU + "a/b/cpu.cfs_quota_us", "800000\n"}, {CPU + "a/b/cpu.cfs_period_us", "100000\n"},
      {CPU + "a/cpu.cfs_quota_us", "300000\n"}, {CPU + "a/cpu.cfs_period_us", "100000\n"},
      {V2 + "cpu.cfs_quota_us", "100000\n"}, {V2 + "cpu.cfs_period_us", "100000\n"}}, {}, 3},
    {"v1 second mount point", "4:cpu:/grp\n",
     {{CPUACCT + "grp/cpu.cfs_quota_us", "400000\n"}, {CPUACCT + "grp/cpu.cfs_period_us", "100000\n"}}, {}, 4},
    {"v1 first mount point only", "4:cpu:/grp\n",
     {{CPUACCT + "grp/cpu.cfs_quota_us", "100000\n"}, {CPUACCT + "grp/cpu.cfs_period_us", "100000\n"}}, {CPU + "grp"}, UNKNOWN},
    {"v1 through the mount table", "4:cpu:/grp\n",
     {{"proc/mountinfo", "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 30 0:33 / {root}/mnt/cpuctl" + MOUNT_TAIL},
      {"mnt/cpuctl/grp/cpu.cfs_quota_us", "700000\n"}, {"mnt/cpuctl/grp/cpu.cfs_period_us", "100000\n"}}, {}, 7},
    {"v1 mount table with the group as root", "4:cpu:/grp/sub\n",
     {{"proc/mountinfo", "40 30 0:33 /grp {root}/mnt/cpuctl" + MOUNT_TAIL},
      {"mnt/cpuctl/sub/cpu.cfs_quota_us", "900000\n"}, {"mnt/cpuctl/sub/cpu.cfs_period_us", "100000\n"},
      {"mnt/cpuctl/cpu.cfs_quota_us", "800000\n"}, {"mnt/cpuctl/cpu.cfs_period_us", "100000\n"}}, {}, 8},
    {"v1 mount table without the group's folder", "4:cpu:/grp\n",
     {{"proc/mountinfo", "40 30 0:33 / {root}/mnt/cpuctl" + MOUNT_TAIL}}, {"mnt/cpuctl"}, UNKNOWN},
    {"v1 no mount at all", "4:cpu:/grp\n", {}, {}, UNKNOWN},
    {"both versions: v1 is used", "0::/app\n3:cpu,cpuacct:/grp\n",
     {{V2 + "app/cgroup.controllers", ""}, {V2 + "app/cpu.max", "100000 100000\n"},
      {CPU + "grp/cpu.cfs_quota_us", "300000\n"}, {CPU + "grp/cpu.cfs_period_us", "100000\n"}}, {}, 3},
    {"no cpu group", "5:memory:/m\n", {{V2 + "m/cgroup.controllers", ""}, {V2 + "m/cpu.max", "100000 100000\n"}}, {}, UNKNOWN},
    {"no cgroup file", "", {{V2 + "cgroup.controllers", ""}, {V2 + "cpu.max", "100000 100000\n"}}, {}, UNKNOWN},
};

TEST_F(CgroupTree, QuotaWalks) {
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.name);
    // Rows share one fixture folder, so it is emptied first; a cpu.max left by an earlier row
    // could change the result.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // An empty text means the file is missing, not that it exists with no content.
    if (!s.cgroup.empty()) file("proc/cgroup", s.cgroup);
    // The marker is replaced in contents only; the paths are already relative to the fixture
    // folder.
    for (const auto& [rel, content] : s.files) file(rel, expand(content, root_));
    for (const ::std::string& rel : s.dirs) dir(rel);
    EXPECT_EQ(cg::quota_at(roots()), s.quota);
  }
}

TEST_F(CgroupTree, MountTableSearch) {
  // Neither /first/cpu nor /second/cpu is created: the search works on the table's text and does
  // not need the folder to exist.
  const ::std::string match = "40 30 0:33 / /first/cpu" + MOUNT_TAIL;
  // Lines long enough that the match lies beyond the reader's first 8 KiB and straddles a
  // refill.
  ::std::string filler;
  while (filler.size() < 8192 + 100) filler += "21 1 0:20 / /sys/a-rather-long-mount-point rw - sysfs sysfs rw\n";
  struct Case {
    const char* name;
    ::std::string text;
    // False also for rows where a good line follows a broken one, because the broken line ends the
    // search before it is reached.
    bool some;
    ::std::string mount_point;
  } cases[] = {
      {"first match wins", "22 1 0:21 / /cg/mem rw - cgroup cgroup rw,memory\n" + match +
                               "41 30 0:34 / /second/cpu" + MOUNT_TAIL, true, "/first/cpu"},
      {"after 8 KiB", filler + match, true, "/first/cpu"},
      {"last line without newline", "40 30 0:33 / /first/cpu rw - cgroup cgroup rw,cpu", true, "/first/cpu"},
      {"invalid UTF-8 before it", "22 1 0:21 / /\xff rw - ext4 x rw\n" + match, false, ""},
      {"short line before it", "22 1 0:21\n" + match, false, ""},
      {"no match", "22 1 0:21 / /cg/mem rw - cgroup cgroup rw,memory\n", false, ""},
      {"empty", "", false, ""},
  };
  const ::std::string group = "grp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file("proc/mountinfo", c.text);
    auto m = cg::find_mountpoint(bytes(group), roots().proc_mountinfo);
    ASSERT_EQ(m.is_some(), c.some);
    // The fields below may be read only when a mount was found.
    if (!c.some) continue;
    EXPECT_EQ(str(m->mount_point.as_slice()), c.mount_point);
    // The matching lines have "/" as their root, so nothing is cut off the group.
    EXPECT_EQ(str(m->relative), group);
  }
  // A table that cannot be opened gives none, the same as an empty one.
  fs::remove(at("proc/mountinfo"));
  EXPECT_TRUE(cg::find_mountpoint(bytes(group), roots().proc_mountinfo).is_none());
}

// A group file longer than any first buffer is read to its end: the chosen line is last.
TEST_F(CgroupTree, LongGroupFileReadToTheEnd) {
  ::std::string text;
  // The 400 lines come to 15920 bytes. The ids start at 20, so none of them equals the 4 used
  // below.
  for (int i = 0; i < 400; ++i) text += ::std::to_string(i + 20) + ":memory:/some/long/memory/group/path\n";
  // The one line that names cpu. If reading stopped early, no group would be chosen and the result
  // would be UNKNOWN instead of 200000 / 100000 = 2.
  text += "4:cpu:/grp\n";
  file("proc/cgroup", text);
  file(CPU + "grp/cpu.cfs_quota_us", "200000\n");
  file(CPU + "grp/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(cg::quota_at(roots()), 2u);
}

}  // namespace
