// Directories on real files: listing and entry types, creation of whole paths, removal,
// renaming, links, link reading, canonical paths, existence, and the errors each kind of
// misuse gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdlib.h>
#include <map>
#include <string>

#include "fs_test_util.h"
#include "std/os/unix/fs.h"

namespace {

using fs_test::display;
using fs_test::P;
using fs_test::render;
using quon::Slice;
using quon::u8;
using quon::std::io::ErrorKind;
namespace fs = quon::std::fs;

// gtest builds a new fixture for each test, so each one starts in an empty directory of its own
// and names such as "file" can be reused.
class Dirs : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
  // directory.
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  ::std::string path(const ::std::string& n) const { return dir.path(n); }
  // An existing file is left as it is, since neither O_EXCL nor O_TRUNC is given. A failing ASSERT
  // leaves only this helper; the calling test goes on.
  void touch(const ::std::string& n) {
    int fd = ::open(path(n).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << n;
    ::close(fd);
  }
  quon_test::TempDir dir;
};

// An operation's outcome without its value.
template <class T>
quon::std::io::Result<quon::Unit> unit(quon::std::io::Result<T> r) {
  // Dropping the value gives operations with different result types one common type, which lets
  // them share the case table in ErrorsOfMisuse.
  if (r.is_ok()) return quon::Ok();
  return quon::Err(static_cast<quon::std::io::Error&&>(r.err()));
}

::std::string str(const quon::std::path::PathBuf& p) { return fs_test::bytes_str(p.as_bytes()); }

TEST_F(Dirs, ListingGivesEveryEntryButDotAndDotDot) {
  touch("a");
  ASSERT_EQ(::mkdir(path("b").c_str(), 0755), 0);
  // Names on both sides of the length an entry keeps inside itself.
  const ::std::string n27(27, 'n'), n28(28, 'm'), n200(200, 'l');
  touch(n27);
  touch(n28);
  touch(n200);
  auto rd = fs::read_dir(P(dir.root()));
  ASSERT_TRUE(rd.is_ok());
  EXPECT_EQ(render(rd.value(), fs::debug_read_dir), "\"" + dir.root() + "\"");
  ::std::map<::std::string, ::std::string> seen;
  while (auto e = rd.value().next()) {
    ASSERT_TRUE(e->is_ok());
    const fs::DirEntry& entry = e->value();
    ::std::string name = fs_test::bytes_str(entry.file_name_ref().as_bytes());
    // Directory order is not defined, so the entries are gathered by name and compared as a whole
    // after the loop. An extra "." or ".." would make the maps differ.
    seen[name] = str(entry.path());
    struct stat st;
    // lstat and not stat, because the inode number has to be that of the entry itself.
    ASSERT_EQ(::lstat(path(name).c_str(), &st), 0);
    EXPECT_EQ(entry.ino(), quon::u64(st.st_ino));
    EXPECT_EQ(render(entry, fs::debug_dir_entry), "DirEntry(\"" + path(name) + "\")");
  }
  EXPECT_EQ(seen, (::std::map<::std::string, ::std::string>{
                      {"a", path("a")}, {"b", path("b")}, {n27, path(n27)}, {n28, path(n28)}, {n200, path(n200)}}));
  EXPECT_TRUE(rd.value().next().is_none());  // the end stays the end

  // An entry outlives its listing and still answers relative to the directory.
  auto again = fs::read_dir(P(dir.root()));
  auto first = again.value().next();
  { fs::ReadDir gone = static_cast<fs::ReadDir&&>(again.value()); }
  // The block above moved the listing into a local and destroyed it, so the entry must itself keep
  // alive what metadata() needs to reach the directory.
  EXPECT_TRUE(first->value().metadata().is_ok());
}

TEST_F(Dirs, EntryTypesFromTheDirectoryAndFromMetadata) {
  touch("file");
  ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
  // The target is relative to the link's own directory, so it resolves to the directory made
  // above. A lookup that followed the link would report a directory, which the check for "link"
  // rules out.
  ASSERT_EQ(::symlink("dir", path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ::std::string sock = path("sock");
  // sun_path is a short fixed array and needs room for the NUL. Under a long temporary root the
  // socket is left out, and the expected count falls from 5 to 4.
  bool have_socket = sock.size() < sizeof addr.sun_path;
  if (have_socket) {
    ::strcpy(addr.sun_path, sock.c_str());
    // bind creates the name in the directory, and closing the socket does not remove it, so the
    // listing still finds it.
    have_socket = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ::close(s);

  auto rd = fs::read_dir(P(dir.root()));
  int count = 0;
  while (auto e = rd.value().next()) {
    const fs::DirEntry& entry = e->value();
    ::std::string name = fs_test::bytes_str(entry.file_name_ref().as_bytes());
    SCOPED_TRACE(name);
    auto t = entry.file_type();
    auto m = entry.metadata();
    ASSERT_TRUE(t.is_ok() && m.is_ok());
    // The entry itself, never what a link points to.
    EXPECT_EQ(t.value(), m.value().file_type());
    const fs::FileType& ft = t.value();
    // A name outside the five gives false, so a stray entry fails here as well as in the count.
    bool expected = name == "file" ? ft.is_file()
                    : name == "dir"  ? ft.is_dir()
                    : name == "link" ? ft.is_symlink() && !ft.is_dir()
                    : name == "fifo" ? ft.is_fifo()
                    : name == "sock" ? ft.is_socket()
                                     : false;
    EXPECT_TRUE(expected);
    ++count;
  }
  EXPECT_EQ(count, have_socket ? 5 : 4);
}

// Where a byte maps, its bits are the byte shifted left by 12: 4 gives 0040000 and 8 gives
// 0100000. The bytes 0, 3, 14 and 255 show that the shift is not applied to everything: 14 << 12
// would be 0160000, but the answer has to be none.
TEST(DirEntryType, EveryTypeByteMapsToItsBitsAndTheRestAsksTheFileSystem) {
  namespace d = quon::std::sys::fs::unix::dir;
  struct Case {
    u8 byte;
    quon::u32 bits;  // 0: none, ask the file system
  } cases[] = {{1, 0010000}, {2, 0020000}, {4, 0040000}, {6, 0060000}, {8, 0100000},
               {10, 0120000}, {12, 0140000}, {0, 0},     {3, 0},      {14, 0},      {255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    auto m = d::mode_of_d_type(c.byte);
    // No mapped type has zero bits, so 0 can stand for none in the table.
    EXPECT_EQ(m.is_some() ? *m : 0u, c.bits);
  }
}

TEST_F(Dirs, CreateDirAllMakesWhatIsMissing) {
  // One existing level, so the call below has to stop going up at "a" and make only "b" and "c".
  ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
  ASSERT_TRUE(fs::create_dir_all(P(path("a/b/c"))).is_ok());
  struct stat st;
  EXPECT_EQ(::stat(path("a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(fs::create_dir_all(P(path("a/b/c"))).is_ok());     // exists: fine
  EXPECT_TRUE(fs::create_dir_all(P(path("a/b/c/"))).is_ok());    // trailing separator
  EXPECT_TRUE(fs::create_dir_all(P("")).is_ok());                // nothing to do
  // The kernel walks into y before it goes back up, so y has to be created too before z can be
  // made beside it.
  EXPECT_TRUE(fs::create_dir_all(P(path("x/./y/../z"))).is_ok());
  EXPECT_EQ(::stat(path("x/z").c_str(), &st), 0);

  // Relative to the working directory, one component deep: the parent is the empty path.
  int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::chdir(dir.root().c_str()), 0);
  EXPECT_TRUE(fs::create_dir_all(P("rel")).is_ok());
  EXPECT_TRUE(fs::create_dir_all(P("rel2/deeper")).is_ok());
  // Returns through the descriptor opened before the chdir, which needs no path.
  EXPECT_EQ(::fchdir(saved), 0);
  ::close(saved);
  EXPECT_EQ(::stat(path("rel2/deeper").c_str(), &st), 0);

  // Under a regular file: mkdir's error.
  touch("file");
  // The obstacle is a regular file and not a missing parent, so creating parents cannot help and
  // the error has to come through.
  auto r = fs::create_dir_all(P(path("file/sub/deeper")));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind(), ErrorKind::NotADirectory);

  // The builder's mode, and the plain form's refusal of what exists.
  mode_t old = ::umask(0);
  // The umask is cleared around this call so that the mode arrives whole; a umask of 077 would
  // turn 0710 into 0700. It belongs to the whole process, so it is put back before anything else
  // is done.
  EXPECT_TRUE(fs::DirBuilder::new_().mode(0710).create(P(path("m"))).is_ok());
  ::umask(old);
  ASSERT_EQ(::stat(path("m").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0710u);
  auto e = fs::create_dir(P(path("m")));
  EXPECT_EQ(e.err().kind(), ErrorKind::AlreadyExists);
  fs::DirBuilder b = fs::DirBuilder::new_();
  // 511 is 0777 in decimal: the default mode, before the umask applies.
  EXPECT_EQ(render(b, fs::debug_dir_builder), "DirBuilder { mode: 511 }");
}

// The errors each misuse gives, by errno and kind.
TEST_F(Dirs, ErrorsOfMisuse) {
  touch("file");
  ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
  // Makes "dir" non-empty for the remove_dir case and serves as the existing name for the
  // hard_link case.
  touch("dir/inner");
  // The two links point at each other, so following either one never reaches a file and the kernel
  // gives up with ELOOP.
  ASSERT_EQ(::symlink("loop2", path("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", path("loop2").c_str()), 0);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and receive
    // the root as an argument.
    quon::std::io::Result<quon::Unit> (*op)(const ::std::string& root);
    int errno_;
    ErrorKind kind;
  } cases[] = {
      {"open missing", [](const ::std::string& r) { return unit(fs::File::open(P(r + "/missing"))); }, ENOENT, ErrorKind::NotFound},
      {"metadata under a file", [](const ::std::string& r) { return unit(fs::metadata(P(r + "/file/x"))); }, ENOTDIR, ErrorKind::NotADirectory},
      {"metadata of a link loop", [](const ::std::string& r) { return unit(fs::metadata(P(r + "/loop1"))); }, ELOOP, ErrorKind::FilesystemLoop},
      {"create_dir of a file", [](const ::std::string& r) { return fs::create_dir(P(r + "/file")); }, EEXIST, ErrorKind::AlreadyExists},
      {"write-open a directory", [](const ::std::string& r) { return unit(fs::File::create(P(r + "/dir"))); }, EISDIR, ErrorKind::IsADirectory},
      {"remove_file of a directory", [](const ::std::string& r) { return fs::remove_file(P(r + "/dir")); }, EISDIR, ErrorKind::IsADirectory},
      {"remove_dir of a non-empty one", [](const ::std::string& r) { return fs::remove_dir(P(r + "/dir")); }, ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
      {"remove_dir of a file", [](const ::std::string& r) { return fs::remove_dir(P(r + "/file")); }, ENOTDIR, ErrorKind::NotADirectory},
      {"read_dir of a file", [](const ::std::string& r) { return unit(fs::read_dir(P(r + "/file"))); }, ENOTDIR, ErrorKind::NotADirectory},
      {"rename a directory over a file", [](const ::std::string& r) { return fs::rename(P(r + "/dir"), P(r + "/file")); }, ENOTDIR, ErrorKind::NotADirectory},
      {"hard_link onto an existing name", [](const ::std::string& r) { return fs::hard_link(P(r + "/file"), P(r + "/dir/inner")); }, EEXIST, ErrorKind::AlreadyExists},
      {"create_new of an existing file", [](const ::std::string& r) { return unit(fs::File::create_new(P(r + "/file"))); }, EEXIST, ErrorKind::AlreadyExists},
  };
  // Each operation is expected to fail and leave the tree as it was, so the order of the cases
  // does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.op(dir.root());
    ASSERT_TRUE(r.is_err());
    // 0 is not an error number, so an error without an OS code fails this comparison.
    EXPECT_EQ(r.err().raw_os_error().unwrap_or(0), c.errno_) << display(r.err());
    EXPECT_EQ(r.err().kind(), c.kind);
  }
}

TEST_F(Dirs, ExistsAndTryExists) {
  touch("file");
  ASSERT_EQ(::symlink("missing", path("dangling").c_str()), 0);
  // The fallback given to or_ is the opposite of the expected answer, here and below, so an error
  // cannot pass as a correct result.
  EXPECT_TRUE(fs::exists(P(path("file"))) | fs_test::or_(false));
  auto missing = fs::exists(P(path("missing")));
  ASSERT_TRUE(missing.is_ok());
  EXPECT_FALSE(missing.value());
  EXPECT_FALSE(fs::path_try_exists(P(path("dangling"))) | fs_test::or_(true));  // links are followed
  // "file" is not a directory, so the lookup fails with ENOTDIR. That is reported as an error,
  // whereas a plain missing name gives false.
  auto under = fs::exists(P(path("file/x")));
  ASSERT_TRUE(under.is_err());
  EXPECT_EQ(under.err().kind(), ErrorKind::NotADirectory);
}

TEST_F(Dirs, RenameLinksAndLinkTargets) {
  touch("a");
  ASSERT_TRUE(fs::rename(P(path("a")), P(path("b"))).is_ok());
  EXPECT_NE(::access(path("a").c_str(), F_OK), 0);
  EXPECT_EQ(::access(path("b").c_str(), F_OK), 0);

  // A target of 300 bytes: longer than the first buffer.
  ::std::string target = "/" + ::std::string(299, 't');
  ASSERT_EQ(target.size(), 300u);
  ASSERT_TRUE(quon::std::os::unix::fs::symlink(P(target), P(path("long"))).is_ok());
  auto t = fs::read_link(P(path("long")));
  ASSERT_TRUE(t.is_ok());
  EXPECT_EQ(str(t.value()), target);
  // And exactly at the first buffer's size, and just above it.
  for (size_t n : {size_t(255), size_t(256), size_t(257), size_t(4000)}) {
    ::std::string tt(n, 'q');
    ::std::string l = path("l" + ::std::to_string(n));
    // readlink does not say when it cuts a target short: 256 bytes in a 256-byte buffer may be all
    // of it or only the start. That length therefore needs another, larger try, while 255 is known
    // to be complete.
    ASSERT_EQ(::symlink(tt.c_str(), l.c_str()), 0);
    EXPECT_EQ(str(fs::read_link(P(l)).value()), tt);
  }
  auto not_link = fs::read_link(P(path("b")));
  // readlink on something that is not a link gives EINVAL.
  EXPECT_EQ(not_link.err().raw_os_error().unwrap_or(0), EINVAL);

  // A hard link of a symbolic link links the link itself.
  ASSERT_EQ(::symlink("b", path("sym").c_str()), 0);
  ASSERT_TRUE(fs::hard_link(P(path("sym")), P(path("sym2"))).is_ok());
  struct stat st;
  ASSERT_EQ(::lstat(path("sym2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // sym and sym2 are two names of one link inode, hence the count of 2. Had the link been
  // followed, sym2 would be a second name of the regular file "b".
  EXPECT_EQ(st.st_nlink, 2u);

  // Canonical paths resolve links and dots.
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  auto c = fs::canonicalize(P(path("d/../sym")));
  ASSERT_TRUE(c.is_ok());
  char real[4096];
  // The expected path comes from realpath because the temporary root may itself lie behind a link.
  ASSERT_NE(::realpath(path("b").c_str(), real), nullptr);
  EXPECT_EQ(str(c.value()), real);
  EXPECT_EQ(fs::canonicalize(P(path("nothing"))).err().kind(), ErrorKind::NotFound);

  // The Unix extras.
  ASSERT_TRUE(quon::std::os::unix::fs::mkfifo(P(path("fifo")), 0600).is_ok());
  EXPECT_TRUE(fs::symlink_metadata(P(path("fifo"))).value().file_type().is_fifo());
  // None leaves that id unchanged. This and the two calls below ask for nothing new or for the
  // caller's own ids, so they need no privileges.
  EXPECT_TRUE(quon::std::os::unix::fs::chown(P(path("b")), quon::None, quon::None).is_ok());
  EXPECT_TRUE(quon::std::os::unix::fs::lchown(P(path("sym")), quon::Option<quon::u32>(::getuid()), quon::None).is_ok());
  auto f = fs::File::open(P(path("b")));
  EXPECT_TRUE(quon::std::os::unix::fs::fchown(f.value(), quon::None, quon::Option<quon::u32>(::getgid())).is_ok());
}

}  // namespace

#include "support/panic_capture.h"

namespace {

// The descriptor under `dir`'s open stream: the one whose link names the directory.
int stream_fd_of(const ::std::string& dir) {
  // Starts at 3 to pass over the standard streams. Numbers that are not open make readlink fail
  // and are skipped.
  for (int fd = 3; fd < 1024; ++fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    // The name alone is not enough: the descriptor must also carry O_DIRECTORY, so one opened on
    // the same path without that flag is passed over. The length from readlink is used because it
    // adds no NUL.
    if (n > 0 && ::std::string(target, size_t(n)) == dir && (::fcntl(fd, F_GETFL) & O_DIRECTORY)) return fd;
  }
  return -1;
}

// A stream whose descriptor was closed behind its back cannot be closed: that is a broken
// promise, not an I/O error to hand anyone, and panics at its fixed place.
TEST_F(Dirs, AFailingCloseOfTheStreamPanics) {
  quon::test::PanicCapture cap;
  auto rd = fs::read_dir(P(dir.root()));
  ASSERT_TRUE(rd.is_ok());
  int fd = stream_fd_of(dir.root());
  if (fd < 0) GTEST_SKIP() << "/proc/self/fd does not show the stream's descriptor";
  // With the descriptor gone, closedir fails with EBADF, which is the code 9 in the text. The
  // lambda below moves the listing into a local, so the failing close happens inside caught_text
  // and not when rd leaves the test.
  ASSERT_EQ(::close(fd), 0);
  ::std::string text = cap.caught_text([&] { fs::ReadDir gone = static_cast<fs::ReadDir&&>(rd.value()); });
  EXPECT_EQ(text.rfind("unexpected error during closedir: Os { code: 9, kind: ", 0), 0u) << text;
  EXPECT_EQ(cap.record.file, "library/std/src/sys/fs/unix");
  // File, line and column are part of what is tested, so a change to the position this panic
  // reports has to be made here too.
  EXPECT_EQ(cap.record.line, 886u);
  EXPECT_EQ(cap.record.col, 9u);
}

}  // namespace

namespace {

// The path's own questions agree with the file module's answers on each kind of entry.
TEST(PathQueries, ExistsAndTypesOfRealEntries) {
  char tmpl[] = "/tmp/quon-pathq-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  std::string file = root + "/f", dir = root + "/d", link = root + "/l", dangling = root + "/x";
  // If open fails it returns -1, and close(-1) fails as well, so this one assertion covers both
  // calls.
  ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(symlink("f", link.c_str()), 0);
  ASSERT_EQ(symlink("missing", dangling.c_str()), 0);
  // exists, is_file and is_dir follow links, while is_symlink looks at the entry itself. The link
  // to "f" is therefore both a file and a symlink, and the dangling one is a symlink that does not
  // exist.
  struct Row {
    std::string path;
    bool exists, is_file, is_dir, is_symlink;
  } rows[] = {
      {file, true, true, false, false},     {dir, true, false, true, false},
      {link, true, true, false, true},      {dangling, false, false, false, true},
      {root + "/none", false, false, false, false},
  };
  for (const Row& r : rows) {
    quon::std::path::Path p = quon::std::path::Path::from_bytes(
        quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(r.path.data()), r.path.size()});
    EXPECT_EQ(p.exists(), r.exists) << r.path;
    auto t = p.try_exists();
    // A missing target or name is an answer, not an error: try_exists has to succeed with false
    // for both.
    ASSERT_TRUE(t.is_ok()) << r.path;
    EXPECT_EQ(t.value(), r.exists) << r.path;
    EXPECT_EQ(p.is_file(), r.is_file) << r.path;
    EXPECT_EQ(p.is_dir(), r.is_dir) << r.path;
    EXPECT_EQ(p.is_symlink(), r.is_symlink) << r.path;
  }
  std::string rm = "rm -rf " + root;
  ASSERT_EQ(system(rm.c_str()), 0);
}

}  // namespace
