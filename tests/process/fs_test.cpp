// Files and directories seen from whole processes: metadata without `statx`, entry types
// the directory does not report, a link swapped in exactly between listing and opening,
// and the descriptors a program started by exec inherits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/harness.h"
#include "support/temp_dir.h"

using quon_test::ChildResult;

namespace {

std::map<std::string, std::string> fields(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    size_t colon = l.find(':');
    if (colon != std::string::npos) out[l.substr(0, colon)] = l.substr(colon + 1);
  }
  return out;
}

void write_file(const std::string& p, const std::string& text) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << p;
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ::close(fd);
}

bool present(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Without the C library's entry the library makes the system call; without the system
// call it falls back to the stat64 family once and for all, and says creation times are
// not available.
TEST(FsProcess, MetadataWithoutStatx) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_file(dir.path("f"), "12345");
  ASSERT_EQ(::mkdir(dir.path("d").c_str(), 0755), 0);
  write_file(dir.path("d/e"), "");
  struct Case {
    const char* mode;
    const char* calls_after_first;  // statx system calls made by the first query
    const char* state;              // 1 present, 2 unavailable
    const char* calls_at_end;
    const char* created;            // empty: a time
  } cases[] = {
      // The C library's entry is used: no system call of ours.
      {"show", "0", "1", "0", ""},
      // Our own system call, once per query (six queries in all).
      {"hide", "1", "1", "6", ""},
      // The first query and the probe; never again after.
      {"deny", "2", "2", "2", "creation time is not available on this platform currently"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult r = quon_test::run({.program = "statx_absent", .args = {c.mode, dir.path("f"), dir.path("d")}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    auto f = fields(r.out);
    EXPECT_EQ(f["first_ok"], "1") << r.out;
    EXPECT_EQ(f["first_len"], "5");
    EXPECT_EQ(f["modified_ok"], "1");
    EXPECT_EQ(f["again_ok"], "1");
    EXPECT_EQ(f["missing_is_not_found"], "1");
    EXPECT_EQ(f["file_metadata_ok"], "1");
    EXPECT_EQ(f["entry_metadata_ok"], "1");
    if (std::string(c.mode) != "show") EXPECT_NE(f["hidden"], "0") << "the C library was not hidden";
    if (std::string(c.mode) == "show" && f["calls_after_first"] != "0")
      GTEST_SKIP() << "this C library has no statx entry of its own: " << r.out;
    EXPECT_EQ(f["calls_after_first"], c.calls_after_first);
    EXPECT_EQ(f["state"], c.state);
    EXPECT_EQ(f["calls_at_end"], c.calls_at_end);
    if (*c.created != 0) {
      EXPECT_EQ(f["created"], c.created);
    } else if (f["created"] != "<time>") {
      // A file system without creation times says so; nothing else is acceptable.
      EXPECT_EQ(f["created"], "creation time is not available for the filesystem");
    }
  }
}

// An empty source is copied without asking the kernel to copy anything; a source with
// content is copied by the kernel (here through the library's own system call, the C
// library's entry being hidden).
TEST(FsProcess, CopyOfAnEmptyFileMakesNoKernelCopyCall) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_file(dir.path("f"), "x");
  ASSERT_EQ(::mkdir(dir.path("d").c_str(), 0755), 0);
  write_file(dir.path("empty"), "");
  ASSERT_EQ(::chmod(dir.path("empty").c_str(), 0604), 0);
  write_file(dir.path("full"), "abc");
  struct Case {
    const char* source;
    const char* copied;
    bool kernel_called;
  } cases[] = {{"empty", "0", false}, {"full", "3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string to = dir.path(std::string(c.source) + ".copy");
    ChildResult r = quon_test::run(
        {.program = "statx_absent", .args = {"hide", dir.path("f"), dir.path("d"), dir.path(c.source), to}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    auto f = fields(r.out);
    EXPECT_EQ(f["copied"], c.copied) << r.out;
    if (c.kernel_called) {
      EXPECT_NE(f["copy_calls"], "0") << r.out;
    } else {
      EXPECT_EQ(f["copy_calls"], "0") << r.out;
    }
    struct stat st;
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    if (!c.kernel_called) EXPECT_EQ(st.st_mode & 07777, 0604u);
  }
}

// A directory that reports every type byte as unknown: the types come from the file
// system, links not followed, and a removal still tells directories from the rest.
TEST(FsProcess, UnknownEntryTypesAskTheFileSystem) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string d = dir.path("d");
  ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
  write_file(d + "/file", "x");
  ASSERT_EQ(::mkdir((d + "/dir").c_str(), 0755), 0);
  write_file(d + "/dir/inner", "x");
  ASSERT_EQ(::symlink("dir", (d + "/link").c_str()), 0);
  ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0600), 0);
  std::map<std::string, std::string> want{{"file", "f"}, {"dir", "d"}, {"link", "l"}, {"fifo", "p"}};
  if (::access("/dev/null", F_OK) == 0 && ::symlink("/dev/null", (d + "/dev").c_str()) == 0) want["dev"] = "l";

  ChildResult r = quon_test::run({.program = "fs_interpose", .args = {"types", d}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(fields(r.out), want) << r.out;

  ChildResult rm = quon_test::run({.program = "fs_interpose", .args = {"remove", d}});
  ASSERT_TRUE(rm.exited_with(0)) << rm.describe() << rm.err;
  EXPECT_EQ(fields(rm.out)["result"], "ok") << rm.out;
  EXPECT_FALSE(present(d));
}

// The directory is replaced by a link to a sentinel after it was listed as a directory
// and before it is opened: the open refuses the link, the link is unlinked, and the
// sentinel keeps everything.
TEST(FsProcess, ALinkSwappedInBeforeTheOpenIsUnlinkedNotFollowed) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string sentinel = dir.path("sentinel"), tree = dir.path("tree");
  ASSERT_EQ(::mkdir(sentinel.c_str(), 0755), 0);
  write_file(sentinel + "/keep", "precious");
  ASSERT_EQ(::mkdir((sentinel + "/sub").c_str(), 0755), 0);
  write_file(sentinel + "/sub/keep", "precious");
  ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((tree + "/victim").c_str(), 0755), 0);
  write_file(tree + "/victim/f", "x");

  ChildResult r = quon_test::run({.program = "fs_interpose", .args = {"swap", tree, sentinel}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  auto f = fields(r.out);
  ASSERT_EQ(f["fired"], "1") << r.out;
  EXPECT_TRUE(present(sentinel + "/keep"));
  EXPECT_TRUE(present(sentinel + "/sub/keep"));
  // The link itself is gone; the directory moved aside may or may not have been listed
  // after the move, so the removal either finished or stopped on the non-empty tree.
  EXPECT_FALSE(present(tree + "/victim"));
  EXPECT_TRUE(f["result"] == "ok" || f["result"] == std::to_string(ENOTEMPTY)) << r.out;
}

// Every descriptor the library opened is close-on-exec: the program started by exec has
// what the first program started with and nothing more (the listing's stream included).
TEST(FsProcess, NoDescriptorSurvivesExec) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_file(dir.path("f"), "abc");
  write_file(dir.path("g"), "");
  ChildResult r = quon_test::run({.program = "fd_exec_view", .args = {"hold", dir.root(), dir.path("f")}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::map<std::string, std::set<std::string>> fds;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    size_t colon = l.find(':');
    if (colon != std::string::npos) fds[l.substr(0, colon)].insert(l.substr(colon + 1));
  }
  // What the test process passed on is the test machine's business; what the library
  // opened must not be among what exec kept.
  EXPECT_EQ(fds["held"].size(), 4u) << r.out;
  EXPECT_EQ(fds["after"], fds["before"]) << r.out;
  for (const std::string& h : fds["held"]) EXPECT_EQ(fds["after"].count(h), 0u) << h;
  EXPECT_TRUE(present(dir.path("new")));  // the program did get that far
}

}  // namespace
