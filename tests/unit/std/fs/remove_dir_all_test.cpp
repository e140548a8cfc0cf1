// Removing whole trees: links at the top and inside are removed, never followed; a tree
// deeper than the directory bound and deeper than the process's descriptor limit goes
// away; a symbolic link swapped in while the removal runs cannot redirect it outside the
// tree; nothing leaks a descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "fs_test_util.h"
#include "std/sys/fs/unix/remove_dir_impl.h"

namespace {

using fs_test::display;
using fs_test::P;
using quon::std::io::ErrorKind;
namespace fs = quon::std::fs;

int open_descriptors() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n - 1;  // the listing's own
}

void write_file(const ::std::string& p, const char* text = "x") {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << p;
  ASSERT_EQ(::write(fd, text, strlen(text)), ssize_t(strlen(text)));
  ::close(fd);
}

bool present(const ::std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A chain of `depth` directories named "d" below `top`, made by descriptor so that no
// path gets long; a file at the bottom.
void make_chain(const ::std::string& top, int depth) {
  ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    // Siblings on the way, so each level has more than the one entry.
    int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    ::close(f);
    int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
}

class RemoveDirAll : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  ::std::string path(const ::std::string& n) const { return dir.path(n); }
  quon_test::TempDir dir;
};

TEST_F(RemoveDirAll, RemovesATreeButNotWhatItsLinksPointTo) {
  ASSERT_EQ(::mkdir(path("outside").c_str(), 0755), 0);
  write_file(path("outside/keep"));
  ASSERT_EQ(::mkdir(path("t").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("t/a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("t/a/b").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(path("t/empty").c_str(), 0755), 0);
  write_file(path("t/a/b/f"));
  write_file(path("t/a/g"));
  ASSERT_EQ(::mkfifo(path("t/a/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(path("outside").c_str(), path("t/a/to_outside").c_str()), 0);
  ASSERT_EQ(::symlink("missing", path("t/dangling").c_str()), 0);
  int before = open_descriptors();

  auto r = fs::remove_dir_all(P(path("t")));
  ASSERT_TRUE(r.is_ok()) << display(r.err());
  EXPECT_FALSE(present(path("t")));
  EXPECT_TRUE(present(path("outside/keep")));
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(RemoveDirAll, TheTopItselfDecides) {
  ASSERT_EQ(::mkdir(path("target").c_str(), 0755), 0);
  write_file(path("target/keep"));
  ASSERT_EQ(::symlink("target", path("link").c_str()), 0);
  // A link at the top: the link goes, the directory it names stays whole.
  ASSERT_TRUE(fs::remove_dir_all(P(path("link"))).is_ok());
  EXPECT_FALSE(present(path("link")));
  EXPECT_TRUE(present(path("target/keep")));

  write_file(path("file"));
  auto f = fs::remove_dir_all(P(path("file")));
  ASSERT_TRUE(f.is_err());
  EXPECT_EQ(f.err().kind(), ErrorKind::NotADirectory);
  EXPECT_TRUE(present(path("file")));

  auto m = fs::remove_dir_all(P(path("missing")));
  ASSERT_TRUE(m.is_err());
  EXPECT_EQ(m.err().kind(), ErrorKind::NotFound);
}

// Deeper than the number of directories kept open at once: the closed ancestors are
// reopened on the way back.
TEST_F(RemoveDirAll, ATreeDeeperThanTheOpenDirectoryBound) {
  const int depth = int(quon::std::sys::fs::unix::remove_dir_impl::MAX_OPEN_DIRS) * 4 + 3;
  make_chain(path("deep"), depth);
  int before = open_descriptors();
  auto r = fs::remove_dir_all(P(path("deep")));
  ASSERT_TRUE(r.is_ok()) << display(r.err());
  EXPECT_FALSE(present(path("deep")));
  EXPECT_EQ(open_descriptors(), before);
}

// A child process whose descriptor limit leaves only a few free removes a tree far
// deeper than that.
TEST_F(RemoveDirAll, ATreeDeeperThanTheDescriptorLimit) {
  make_chain(path("deep"), 400);
  ::std::string top = path("deep");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    rlimit lim{rlim_t(highest + 1 + 6), rlim_t(highest + 1 + 6)};
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(3);
    auto r = fs::remove_dir_all(P(top));
    ::_exit(r.is_ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the descriptor limit cannot be lowered here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(present(top));
}

// While the removal runs, another thread keeps replacing directories of the tree by links
// to a sentinel directory outside it. Whatever interleaving happens, the sentinel keeps
// its contents: links are unlinked, never walked into.
TEST_F(RemoveDirAll, ASymlinkSwappedInMidWalkIsNeverFollowed) {
  ::std::string sentinel = path("sentinel");
  ASSERT_EQ(::mkdir(sentinel.c_str(), 0755), 0);
  constexpr int kFiles = 8;
  for (int i = 0; i < kFiles; ++i) write_file(sentinel + "/keep" + ::std::to_string(i));
  ASSERT_EQ(::mkdir(path("sentinel/sub").c_str(), 0755), 0);
  write_file(path("sentinel/sub/keep"));

  constexpr int kRounds = 12, kDirs = 24;
  for (int round = 0; round < kRounds; ++round) {
    ::std::string t = path("t" + ::std::to_string(round));
    ASSERT_EQ(::mkdir(t.c_str(), 0755), 0);
    for (int d = 0; d < kDirs; ++d) {
      ::std::string sub = t + "/d" + ::std::to_string(d);
      ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
      ASSERT_EQ(::mkdir((sub + "/inner").c_str(), 0755), 0);
      for (int f = 0; f < 4; ++f) write_file(sub + "/inner/f" + ::std::to_string(f));
    }
    ::std::atomic<bool> stop{false};
    ::std::thread attacker([&] {
      for (int pass = 0; !stop.load(); ++pass) {
        for (int d = 0; d < kDirs && !stop.load(); ++d) {
          ::std::string sub = t + "/d" + ::std::to_string(d);
          ::std::string aside = t + "/moved" + ::std::to_string(pass) + "_" + ::std::to_string(d);
          if (::rename(sub.c_str(), aside.c_str()) == 0) (void)::symlink(sentinel.c_str(), sub.c_str());
          ::std::string inner = aside + "/inner";
          (void)::rename(inner.c_str(), (aside + "/x").c_str());
          (void)::symlink(sentinel.c_str(), inner.c_str());
        }
      }
    });
    auto r = fs::remove_dir_all(P(t));
    stop.store(true);
    attacker.join();
    // The removal may lose the race on an entry (an error) but never reaches outside.
    (void)r;
    for (int i = 0; i < kFiles; ++i)
      ASSERT_TRUE(present(sentinel + "/keep" + ::std::to_string(i))) << "round " << round;
    ASSERT_TRUE(present(path("sentinel/sub/keep"))) << "round " << round;
    // Whatever is left (the attacker's last links), a removal without the race finishes.
    auto again = fs::remove_dir_all(P(t));
    EXPECT_TRUE(again.is_ok() || again.err().kind() == ErrorKind::NotFound) << display(again.err());
    ASSERT_TRUE(present(sentinel + "/keep0"));
  }
}

// A directory whose entries cannot be removed stops the removal with that error and
// leaves the rest in place.
TEST_F(RemoveDirAll, StopsAtTheFirstRealError) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: directory permissions do not stop removal";
  ASSERT_EQ(::mkdir(path("t").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("t/locked").c_str(), 0755), 0);
  write_file(path("t/locked/f"));
  ASSERT_EQ(::chmod(path("t/locked").c_str(), 0555), 0);
  auto r = fs::remove_dir_all(P(path("t")));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind(), ErrorKind::PermissionDenied);
  EXPECT_TRUE(present(path("t/locked/f")));
}

}  // namespace
