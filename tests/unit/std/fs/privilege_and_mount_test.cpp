// Facts a test sets up in a child process of its own: a second file system (a tmpfs
// mounted in a private mount namespace) for copies and renames across devices and for
// files on tmpfs; an unprivileged user for permission errors; a descriptor limit with no
// room left. Each child reports "" (passed), "skip: <why>" or the failures it saw.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "fs_test_util.h"

namespace {

using fs_test::display;
using fs_test::P;
using quon::Slice;
using quon::u8;
using quon::std::io::ErrorKind;
namespace fs = quon::std::fs;

// The slice borrows the string's memory, so the string must outlive every use of it.
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }

// Runs `body` in a forked child; its report comes back through a pipe.
::std::string in_child(const ::std::function<::std::string()>& body) {
  int p[2];
  // With close-on-exec set, neither end would survive an exec made while the child runs.
  if (::pipe2(p, O_CLOEXEC) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(p[0]);
    ::std::string report = body();
    // An empty report writes zero bytes and still counts as success. Leaving through _exit skips
    // the exit handlers, static destructors and stdio flushing that the child inherited from the
    // test runner, and the enclosing scopes are never unwound there.
    if (::write(p[1], report.data(), report.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(p[1]);
  ::std::string out;
  char buf[512];
  // Read to end of file before waiting: a report larger than the pipe's capacity would otherwise
  // block the child in write while the parent blocks in waitpid. End of file comes only once no
  // write end is open, which is why the parent closed its own copy first.
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that crashes before reporting leaves the text empty, which would read as a pass; the
  // added words turn it into a failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child ended abnormally)";
  return out;
}

// Collects failures as text.
struct Checks {
  ::std::string failures;
  // Failures are gathered as text because a gtest failure recorded in the forked child would never
  // reach the parent's results.
  void expect(bool ok, const ::std::string& what) {
    if (!ok) failures += what + "; ";
  }
  template <class T>
  void expect_os(const quon::std::io::Result<T>& r, int code, const ::std::string& what) {
    // An error that carries no OS code counts as 0 here, so it is reported as a mismatch against a
    // real errno value.
    if (r.is_ok()) failures += what + ": succeeded; ";
    else if (r.err().raw_os_error().unwrap_or(0) != code) failures += what + ": " + display(r.err()) + "; ";
  }
};

void report(const ::std::string& r) {
  // GTEST_SKIP returns from this function only, not from the test that called it, so the call to
  // report has to be the test's last step.
  if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
  EXPECT_EQ(r, "");
}

bool write_text(const ::std::string& path, const char* text) {
  return fs::write(P(path), Slice<const u8>{reinterpret_cast<const u8*>(text), strlen(text)}).is_ok();
}

// A tmpfs on `where`, in a mount namespace of this process only: as root directly, else
// inside a new user namespace where this user is root.
::std::string mount_private_tmpfs(const ::std::string& where) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Both ids are read before the new user namespace exists; inside it, until the maps are
    // written, getuid and getgid give the overflow id instead.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return "skip: mount namespaces are refused here (" + ::std::string(strerror(errno)) + ")";
    auto put = [](const char* file, const ::std::string& text) {
      int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      // The kernel takes an id map in one write, so a short write counts as failure.
      bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
      if (fd >= 0) ::close(fd);
      return ok;
    };
    // Without privilege in the parent namespace, the kernel accepts a gid_map only after setgroups
    // has been denied, so this comes before the maps.
    put("/proc/self/setgroups", "deny");
    // Each map line is inside id, outside id, length: for uid 1000, "0 1000 1" makes that one user
    // root inside the namespace.
    if (!put("/proc/self/uid_map", "0 " + ::std::to_string(uid) + " 1\n") ||
        !put("/proc/self/gid_map", "0 " + ::std::to_string(gid) + " 1\n"))
      return "skip: cannot map this user into a user namespace";
  }
  // A new mount namespace can still share propagation with the old one. Making the whole tree
  // private first keeps the tmpfs below from appearing outside this process.
  if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
    return "skip: cannot make the mounts private (" + ::std::string(strerror(errno)) + ")";
  if (::mount("quon_tmpfs", where.c_str(), "tmpfs", 0, "size=64m") != 0)
    return "skip: mounting a tmpfs is refused (" + ::std::string(strerror(errno)) + ")";
  return "";
}

TEST(SecondFileSystem, CopiesAndRenamesAcrossDevicesAndFilesOnTmpfs) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  ::std::string mnt = dir.path("mnt");
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  ASSERT_TRUE(write_text(dir.path("here"), "content from the first file system"));
  // The later mode check looks for 0640, which a plain file creation under the common umask 022
  // (giving 0644) would not produce.
  ASSERT_EQ(::chmod(dir.path("here").c_str(), 0640), 0);
  report(in_child([&]() -> ::std::string {
    ::std::string m = mount_private_tmpfs(mnt);
    if (!m.empty()) return m;
    Checks c;
    struct stat a, b;
    c.expect(::stat(dir.root().c_str(), &a) == 0 && ::stat(mnt.c_str(), &b) == 0 && a.st_dev != b.st_dev,
             "the mount is not a second device");
    // Across the devices.
    c.expect_os(fs::rename(P(dir.path("here")), P(mnt + "/moved")), EXDEV, "rename across");
    c.expect_os(fs::hard_link(P(dir.path("here")), P(mnt + "/linked")), EXDEV, "hard_link across");
    auto n = fs::copy(P(dir.path("here")), P(mnt + "/copied"));
    c.expect(n.is_ok() && n.value() == 34, "copy across: " + (n.is_ok() ? ::std::to_string(n.value()) : display(n.err())));
    auto back = fs::read(P(mnt + "/copied"));
    c.expect(back.is_ok() && fs_test::bytes_str(back.value().as_slice()) == "content from the first file system",
             "copied content");
    c.expect((fs::metadata(P(mnt + "/copied")).value().mode() & 07777) == 0640, "copied mode");
    // And back again, a larger file, so the kernel copy's refusal across devices falls
    // back without losing bytes.
    ::std::string big(3 << 20, 'q');
    // Marks every 4093 bytes drift by 3 against 4096-byte pages, and their low bytes run 0, 253,
    // 250 and so on, so a lost or misplaced block shows up in the comparison.
    for (size_t i = 0; i < big.size(); i += 4093) big[i] = char(i);
    c.expect(fs::write(P(mnt + "/big"), bytes(big)).is_ok(), "write on tmpfs");
    auto m2 = fs::copy(P(mnt + "/big"), P(dir.path("big_back")));
    c.expect(m2.is_ok() && m2.value() == big.size(), "copy back");
    auto r2 = fs::read(P(dir.path("big_back")));
    c.expect(r2.is_ok() && fs_test::bytes_str(r2.value().as_slice()) == big, "copied back content");

    // Files on tmpfs: sizes above 2 GiB, times past 2038, a whole tree removed.
    auto f = fs::OpenOptions::new_().read(true).write(true).create(true).open(P(mnt + "/sparse"));
    // The file is only a hole, so 5 GiB of length fits in a tmpfs limited to 64 MiB.
    c.expect(f.is_ok() && f.value().set_len(5ull << 30).is_ok(), "set_len 5 GiB on tmpfs");
    c.expect(fs::metadata(P(mnt + "/sparse")).value().len() == (5ull << 30), "size 5 GiB");
    auto t = quon::std::time::SystemTime{quon::std::sys::pal::unix::time::Timespec{1ll << 34, 5}};
    auto st = f.value().set_modified(t);
    // The time is compared only where setting it was accepted; 1 << 34 is 17179869184 seconds,
    // beyond a signed 32-bit count.
    if (st.is_ok()) c.expect(fs::metadata(P(mnt + "/sparse")).value().mtime() == (1ll << 34), "mtime 2514 on tmpfs");
    // The link inside the tree points back at the test's own folder, so a removal that followed
    // links would delete big_back, which is checked afterwards.
    c.expect(fs::create_dir_all(P(mnt + "/t/a/b/c")).is_ok() && write_text(mnt + "/t/a/b/c/f", "x") &&
                 ::symlink(dir.root().c_str(), (mnt + "/t/a/out").c_str()) == 0,
             "tree on tmpfs");
    c.expect(fs::remove_dir_all(P(mnt + "/t")).is_ok(), "remove_dir_all on tmpfs");
    c.expect(::access((mnt + "/t").c_str(), F_OK) != 0 && ::access(dir.path("big_back").c_str(), F_OK) == 0,
             "removed only the tree");
    ::umount2(mnt.c_str(), MNT_DETACH);
    return c.failures;
  }));
}

// Drops to an unprivileged user (as root), or relies on being one.
::std::string become_unprivileged() {
  if (::geteuid() != 0) return "";
  // The order matters: once setuid gives up root, the process may no longer change its groups or
  // gid.
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
    return "skip: cannot drop to an unprivileged user (" + ::std::string(strerror(errno)) + ")";
  return "";
}

TEST(Unprivileged, PermissionDeniedErrors) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // The child may run as a user who does not own this folder. It must still be able to pass
  // through it, or every check would fail here rather than at the entry it names.
  ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
  ASSERT_TRUE(write_text(dir.path("secret"), "x"));
  ASSERT_EQ(::chmod(dir.path("secret").c_str(), 0), 0);
  ASSERT_EQ(::mkdir(dir.path("closed").c_str(), 0755), 0);
  ASSERT_TRUE(write_text(dir.path("closed/f"), "x"));
  ASSERT_EQ(::mkdir(dir.path("nolist").c_str(), 0755), 0);
  ASSERT_TRUE(write_text(dir.path("nolist/f"), "x"));
  ASSERT_EQ(::chmod(dir.path("nolist").c_str(), 0), 0);
  // Taken before the fork, while still the original user. Root's child becomes another user, whom
  // 0755 already denies writing; otherwise the child owns the directory, so its own write bit has
  // to go, giving 0555.
  bool root = ::geteuid() == 0;
  // A tree whose directory cannot be changed by the user the child runs as.
  ASSERT_EQ(::chmod(dir.path("closed").c_str(), root ? 0755 : 0555), 0);
  report(in_child([&]() -> ::std::string {
    ::std::string s = become_unprivileged();
    if (!s.empty()) return s;
    if (::access(dir.path("secret").c_str(), R_OK) == 0)
      return "skip: this user reads files without permission (capabilities)";
    Checks c;
    c.expect_os(fs::File::open(P(dir.path("secret"))), EACCES, "open without read permission");
    c.expect_os(fs::read(P(dir.path("secret"))), EACCES, "read without read permission");
    c.expect_os(fs::File::create(P(dir.path("closed/new"))), EACCES, "create in a closed directory");
    c.expect_os(fs::remove_file(P(dir.path("closed/f"))), EACCES, "remove from a closed directory");
    c.expect_os(fs::read_dir(P(dir.path("nolist"))), EACCES, "list without permission");
    c.expect_os(fs::metadata(P(dir.path("nolist/f"))), EACCES, "metadata below a closed directory");
    // Without search permission on the parent the lookup cannot tell present from absent, so an
    // error is expected rather than false.
    c.expect_os(fs::exists(P(dir.path("nolist/f"))), EACCES, "exists below a closed directory");
    c.expect_os(fs::copy(P(dir.path("secret")), P(dir.path("closed/copy"))), EACCES, "copy from unreadable");
    auto r = fs::remove_dir_all(P(dir.path("closed")));
    c.expect(r.is_err() && r.err().kind() == ErrorKind::PermissionDenied, "remove_dir_all stops at EACCES");
    // This needs only search permission on the directory, which both 0755 and 0555 grant.
    c.expect(::access(dir.path("closed/f").c_str(), F_OK) == 0, "remove_dir_all left the rest");
    return c.failures;
  }));
}

TEST(DescriptorLimit, NoRoomLeftGivesEmfile) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(write_text(dir.path("f"), "abc"));
  report(in_child([&]() -> ::std::string {
    int highest = 0;
    for (int fd = 0; fd < 65536; ++fd)
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    // The limit is one above the highest usable number: with 7 as the highest open descriptor it
    // becomes 8. Gaps below stay available, so the loop that follows fills them with copies of
    // descriptor 0. The report pipe is already open and keeps working.
    rlimit lim{rlim_t(highest + 1), rlim_t(highest + 1)};
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return "skip: cannot lower the descriptor limit";
    // Fill the free numbers below the limit too.
    while (::fcntl(0, F_DUPFD_CLOEXEC, 0) != -1) {
    }
    if (errno != EMFILE) return "skip: descriptor 0 cannot be duplicated";
    Checks c;
    c.expect_os(fs::File::open(P(dir.path("f"))), EMFILE, "open");
    c.expect_os(fs::read_dir(P(dir.root())), EMFILE, "read_dir");
    c.expect_os(fs::read(P(dir.path("f"))), EMFILE, "read");
    c.expect_os(fs::remove_dir_all(P(dir.root())), EMFILE, "remove_dir_all");
    // access takes no descriptor, so it still works with the table full.
    c.expect(::access(dir.path("f").c_str(), F_OK) == 0, "nothing removed");
    return c.failures;
  }));
}

}  // namespace
