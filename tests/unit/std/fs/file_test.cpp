// Open files and whole-file operations on real files: reading, writing, seeking, sizes
// beyond 2 GiB, times beyond 2038, locks, permissions, metadata and its Debug forms,
// `fs::read`/`write`/`copy`.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <string>

#include "fs_test_util.h"
#include "std/io/read.h"
#include "std/io/write.h"

namespace {

using fs_test::display;
using fs_test::P;
using fs_test::render;
using quon::Slice;
using quon::u8;
using quon::std::io::ErrorKind;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

// A literal argument becomes a temporary std::string here, so the view is valid only until the end
// of the full expression that contains the call. A literal would also be cut at an inner NUL; a
// std::string is not.
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }

::std::string slurp(const ::std::string& path) {
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. The text
  // returned on failure makes the caller's comparison fail too.
  auto r = fs::read(P(path));
  EXPECT_TRUE(r.is_ok()) << path;
  if (r.is_err()) return "<error>";
  return fs_test::bytes_str(r.value().as_slice());
}

// Each test gets a new fixture and with it a new directory, which is why most of them can call
// their file "f".
class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  quon_test::TempDir dir;
};

TEST_F(Files, WriteReadSeekAndStreamLength) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("hello world")).is_ok());
  EXPECT_EQ(slurp(p), "hello world");

  auto f = fs::OpenOptions::new_().read(true).write(true).open(P(p));
  ASSERT_TRUE(f.is_ok());
  fs::File& file = f.value();
  // In "hello world" the "w" is at offset 6. The or_ fallbacks in this test differ from the
  // expected numbers, so an error cannot look like a right answer.
  EXPECT_EQ(file.seek(io::seek::SeekFrom::Start(6)) | fs_test::or_(0), 6u);
  u8 buf[5];
  EXPECT_EQ(file.read(Slice<u8>{buf, 5}) | fs_test::or_(0), 5u);
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 5), "world");
  // The read left the position at 11, the end. End(-5) gives 11 - 5 = 6, and Current(-1) then
  // gives 5.
  EXPECT_EQ(file.seek(io::seek::SeekFrom::End(-5)) | fs_test::or_(0), 6u);
  EXPECT_EQ(file.seek(io::seek::SeekFrom::Current(-1)) | fs_test::or_(0), 5u);
  EXPECT_EQ(file.stream_position() | fs_test::or_(0), 5u);
  EXPECT_EQ(file.stream_len() | fs_test::or_(0), 11u);

  quon::alloc::vec::Vec<u8> rest;
  // Six bytes are left from offset 5 to the end at 11, which also shows that stream_len put the
  // position back.
  EXPECT_EQ(file.read_to_end(rest) | fs_test::or_(99), 6u);
  EXPECT_EQ(fs_test::bytes_str(rest.as_slice()), " world");
}

// A file the kernel reports as size 0 has a length only by seeking; the position is kept.
TEST_F(Files, StreamLengthOfAFileReportedEmptyComesFromSeeking) {
  auto f = fs::File::open(P("/proc/self/cmdline"));
  if (f.is_err()) GTEST_SKIP() << "/proc is not mounted";
  auto st = f.value().metadata();
  ASSERT_TRUE(st.is_ok());
  if (st.value().len() != 0) GTEST_SKIP() << "/proc/self/cmdline reports a size here, the case needs 0";
  // Seeking to the end of a /proc file is refused or lands at 0 depending on the file, but
  // either way the answer is what seeking says and the position is back where it was.
  auto len = f.value().stream_len();
  ASSERT_TRUE(len.is_ok()) << display(len.err());
  // The fallback is 99 because 0 is the expected position here.
  EXPECT_EQ(f.value().stream_position() | fs_test::or_(99), 0u);

  ::std::string p = dir.path("empty");
  ASSERT_TRUE(fs::write(P(p), bytes("")).is_ok());
  auto e = fs::File::open(P(p));
  // A file that really is empty also reports size 0, and its length must still come out as 0.
  EXPECT_EQ(e.value().stream_len() | fs_test::or_(99), 0u);
}

TEST_F(Files, SizesBeyondTwoGibibytes) {
  ::std::string p = dir.path("big");
  auto f = fs::OpenOptions::new_().read(true).write(true).create(true).open(P(p));
  ASSERT_TRUE(f.is_ok());
  // 3 << 30 is 3221225472, above the 2147483647 that a signed 32-bit offset can hold. Extending
  // the file with set_len writes no data, so it normally takes up almost no disk space.
  const quon::u64 size = 3ull << 30;
  auto r = f.value().set_len(size);
  if (r.is_err()) GTEST_SKIP() << "this file system refuses a sparse 3 GiB file: " << display(r.err());
  EXPECT_EQ(f.value().metadata().value().len(), size);
  EXPECT_EQ(fs::metadata(P(p)).value().len(), size);
  EXPECT_EQ(f.value().stream_len() | fs_test::or_(0), size);
  // Positional and seeking access above 2^31.
  const quon::u64 at = (1ull << 31) + 12345;
  // The offset is 2147495993, which would turn negative if cut to 32 signed bits. It lies below
  // the file's size, so the write does not change the length. The seek and read that follow have
  // to find the same bytes by the other route.
  EXPECT_EQ(f.value().write_at(bytes("far"), at) | fs_test::or_(0), 3u);
  EXPECT_EQ(f.value().seek(io::seek::SeekFrom::Start(at)) | fs_test::or_(0), at);
  u8 buf[3];
  EXPECT_EQ(f.value().read(Slice<u8>{buf, 3}) | fs_test::or_(0), 3u);
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 3), "far");
}

TEST_F(Files, SetLenAboveTheSignedRangeFailsWithoutACall) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("abc")).is_ok());
  // Read-only: the kernel would refuse any truncation with EINVAL or EBADF, so only the
  // library's own check gives this error.
  auto f = fs::File::open(P(p));
  // 1 << 63 is one more than the largest signed 64-bit value, so it cannot be turned into a file
  // offset.
  auto r = f.value().set_len(1ull << 63);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind(), ErrorKind::InvalidInput);
  // The missing OS code is what tells the library's own refusal from one made by the kernel.
  EXPECT_EQ(r.err().raw_os_error().is_none(), true);
  EXPECT_EQ(display(r.err()), "out of range integral type conversion attempted");
  EXPECT_TRUE(f.value().set_len(2).is_err());  // the kernel's refusal, for contrast
}

TEST_F(Files, LocksBetweenOpenFileDescriptions) {
  ::std::string p = dir.path("lock");
  ASSERT_TRUE(fs::write(P(p), bytes("")).is_ok());
  auto a = fs::File::open(P(p));
  // Opened a second time and not cloned: the lock belongs to the open file description, so a clone
  // of a would share its lock and not conflict with it.
  auto b = fs::File::open(P(p));
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  ASSERT_TRUE(a.value().lock().is_ok());
  auto t = b.value().try_lock();
  ASSERT_TRUE(t.is_err());
  EXPECT_EQ(t.err().kind(), fs::TryLockError::Kind::WouldBlock);
  EXPECT_EQ(render(t.err(), fs::display_try_lock_error), "lock acquisition failed because the operation would block");
  // This debug form is itself a quoted string, so the quotation marks belong to the expected text.
  EXPECT_EQ(render(t.err(), fs::debug_try_lock_error), "\"WouldBlock\"");
  // a holds the lock exclusively, which shuts out shared requests as well.
  EXPECT_TRUE(b.value().try_lock_shared().is_err());
  ASSERT_TRUE(a.value().unlock().is_ok());
  EXPECT_TRUE(b.value().try_lock_shared().is_ok());
  EXPECT_TRUE(a.value().try_lock_shared().is_ok());  // shared with shared
  EXPECT_TRUE(a.value().try_lock().is_err());        // exclusive against b's shared lock

  // A lock call that fails for another reason is the error form.
  auto bad = fs::TryLockError::error(io::Error::from_raw_os_error(EBADF));
  EXPECT_EQ(render(bad, fs::display_try_lock_error), "lock acquisition failed due to I/O error");
  // Only the beginning is compared, because the rest of the text contains the system's own
  // message.
  EXPECT_EQ(render(bad, fs::debug_try_lock_error).rfind("Os { code: 9, kind: Uncategorized", 0), 0u)
      << render(bad, fs::debug_try_lock_error);
}

TEST_F(Files, TryCloneSharesTheOffsetAndIsCloseOnExec) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("abcdef")).is_ok());
  auto f = fs::File::open(P(p));
  auto g = f.value().try_clone();
  ASSERT_TRUE(g.is_ok());
  // The clone has to stay clear of 0 to 2, the numbers of the standard streams.
  EXPECT_GE(g.value().as_raw_fd(), 3);
  EXPECT_NE(g.value().as_raw_fd(), f.value().as_raw_fd());
  // A plain dup does not carry the close-on-exec flag over, so the clone has to ask for it.
  EXPECT_EQ(::fcntl(g.value().as_raw_fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // Both descriptors refer to one open file description, so a seek to 4 through f is seen through
  // g.
  ASSERT_TRUE(f.value().seek(io::seek::SeekFrom::Start(4)).is_ok());
  EXPECT_EQ(g.value().stream_position() | fs_test::or_(0), 4u);
}

TEST_F(Files, PermissionsOfFilesAndPaths) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("x")).is_ok());
  ASSERT_TRUE(fs::set_permissions(P(p), fs::Permissions::from_mode(0640)).is_ok());
  auto m = fs::metadata(P(p));
  // mode() also holds the file type bits; the mask leaves the permission and special bits.
  EXPECT_EQ(m.value().permissions().mode() & 07777, 0640u);
  EXPECT_FALSE(m.value().permissions().readonly());

  fs::Permissions perm = m.value().permissions();
  perm.set_readonly(true);
  // Making it read-only clears the three write bits: 0640 becomes 0440.
  EXPECT_EQ(perm.mode() & 0777, 0440u);
  EXPECT_TRUE(perm.readonly());
  perm.set_readonly(false);
  // Clearing read-only sets the write bit for owner, group and others, so 0440 becomes 0662. It
  // does not bring back the earlier 0640.
  EXPECT_EQ(perm.mode() & 0777, 0662u);

  // Opened for reading only, which is enough: changing the mode depends on who owns the file and
  // not on how it was opened.
  auto f = fs::File::open(P(p));
  ASSERT_TRUE(f.value().set_permissions(fs::Permissions::from_mode(0600)).is_ok());
  EXPECT_EQ(fs::metadata(P(p)).value().mode() & 07777, 0600u);

  // Through a link: the nofollow form refuses the link, the plain form changes the target.
  ::std::string link = dir.path("link");
  ASSERT_EQ(::symlink(p.c_str(), link.c_str()), 0);
  auto nf = fs::set_permissions_nofollow(P(link), fs::Permissions::from_mode(0644));
  ASSERT_TRUE(nf.is_err());
  EXPECT_EQ(nf.err().raw_os_error().unwrap_or(0), ELOOP);
  EXPECT_TRUE(fs::set_permissions_nofollow(P(p), fs::Permissions::from_mode(0604)).is_ok());
  EXPECT_EQ(fs::metadata(P(p)).value().mode() & 07777, 0604u);
  // The same link as above, but followed this time, so the mode of the file behind it changes from
  // 0604 to 0644.
  EXPECT_TRUE(fs::set_permissions(P(link), fs::Permissions::from_mode(0644)).is_ok());
  EXPECT_EQ(fs::metadata(P(p)).value().mode() & 07777, 0644u);
  // A FIFO without a writer: changed without waiting for one.
  ::std::string fifo = dir.path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(fs::set_permissions_nofollow(P(fifo), fs::Permissions::from_mode(0640)).is_ok());
  EXPECT_EQ(fs::symlink_metadata(P(fifo)).value().mode() & 07777, 0640u);
}

// Seconds and nanoseconds count from 1970; negative seconds lie before it, as the last case below
// uses.
quon::std::time::SystemTime at(quon::i64 sec, quon::u32 nsec) {
  return quon::std::time::SystemTime{quon::std::sys::pal::unix::time::Timespec{sec, nsec}};
}

// Whether this C library has the 64-bit-time entries (else times past 2038 are refused).
bool c_library_has_64_bit_times() { return ::dlsym(RTLD_DEFAULT, "__futimens64") != nullptr; }

TEST_F(Files, TimesBeyond2038AndOmittedTimes) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("x")).is_ok());
  auto f = fs::OpenOptions::new_().write(true).open(P(p));
  // Gives both times known values first, so that the access time of 1000000000 s and 5 ns can be
  // recognised after the modification time alone is changed.
  ASSERT_TRUE(f.value().set_times(fs::FileTimes().set_accessed(at(1000000000, 5)).set_modified(at(1200000000, 7))).is_ok());

  // Only the modification time: the access time stays.
  const quon::i64 far = 1ll << 33;  // the year 2242
  auto r = f.value().set_modified(at(far, 123456789));
  // Without the 64-bit entries the call has to be refused with a clear error; the rest of the test
  // needs the time to have been stored.
  if (!c_library_has_64_bit_times()) {
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(display(r.err()), "timestamp is too large to set as a file time");
    GTEST_SKIP() << "this C library has only 32-bit file times";
  }
  ASSERT_TRUE(r.is_ok()) << display(r.err());
  auto m = fs::metadata(P(p));
  auto modified = m.value().modified();
  ASSERT_TRUE(modified.is_ok());
  // A file system whose inodes hold 32-bit times clamps to its last second; a truncation
  // by the library would give 0 instead (2^33 has no low bits).
  if (modified.value().t.tv_sec == 0x7fffffff)
    GTEST_SKIP() << "this file system clamps times at 2038 (the tmpfs test covers later ones)";
  EXPECT_EQ(modified.value().t.tv_sec, far);
  EXPECT_EQ(modified.value().t.tv_nsec, 123456789u);
  EXPECT_EQ(m.value().mtime(), far);
  // Still the value set at the start, since set_modified left the access time out.
  EXPECT_EQ(m.value().accessed().value().t.tv_sec, 1000000000);
  EXPECT_EQ(m.value().atime_nsec(), 5);

  // The path forms, following and not following a link.
  ::std::string link = dir.path("link");
  ASSERT_EQ(::symlink(p.c_str(), link.c_str()), 0);
  // Changes the time of the link itself: the next two lines find the new time on the link and the
  // old one on the file.
  ASSERT_TRUE(fs::set_times_nofollow(P(link), fs::FileTimes().set_modified(at(1300000000, 0))).is_ok());
  EXPECT_EQ(fs::symlink_metadata(P(link)).value().mtime(), 1300000000);
  EXPECT_EQ(fs::metadata(P(p)).value().mtime(), far);
  // This form follows the link, so the file's access time changes. The modification time is left
  // out and has to stay at far.
  ASSERT_TRUE(fs::set_times(P(link), fs::FileTimes().set_accessed(at(-1000000000, 0))).is_ok());
  EXPECT_EQ(fs::metadata(P(p)).value().atime(), -1000000000);  // before 1970, sign kept
  EXPECT_EQ(fs::metadata(P(p)).value().mtime(), far);
}

TEST_F(Files, MetadataOfFilesDirectoriesAndLinks) {
  ::std::string p = dir.path("f"), link = dir.path("l");
  ASSERT_TRUE(fs::write(P(p), bytes("12345")).is_ok());
  ASSERT_EQ(::symlink("f", link.c_str()), 0);
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);

  // Asked through the link, yet compared with stat on the file: metadata follows links, so inode,
  // size and device are those of "f".
  auto m = fs::metadata(P(link));
  ASSERT_TRUE(m.is_ok());
  EXPECT_TRUE(m.value().is_file());
  EXPECT_EQ(m.value().len(), 5u);
  EXPECT_EQ(m.value().ino(), quon::u64(st.st_ino));
  EXPECT_EQ(m.value().dev(), quon::u64(st.st_dev));
  EXPECT_EQ(m.value().nlink(), 1u);
  // A new file belongs to the effective user, which can differ from the real one.
  EXPECT_EQ(m.value().uid(), ::geteuid());
  EXPECT_EQ(m.value().blksize(), quon::u64(st.st_blksize));

  auto l = fs::symlink_metadata(P(link));
  EXPECT_TRUE(l.value().is_symlink());
  EXPECT_TRUE(l.value().file_type().is_symlink());
  EXPECT_EQ(l.value().len(), 1u);  // the link's text "f"
  EXPECT_TRUE(fs::metadata(P(dir.root())).value().is_dir());

  // The file and directory questions follow the link, while the symlink question does not, so the
  // link answers yes to two of them.
  EXPECT_TRUE(fs::path_is_file(P(link)));
  EXPECT_FALSE(fs::path_is_dir(P(link)));
  EXPECT_TRUE(fs::path_is_symlink(P(link)));
  EXPECT_FALSE(fs::path_is_symlink(P(p)));
  EXPECT_FALSE(fs::path_is_file(P(dir.path("missing"))));

  // The creation time is there or says why not; never a wrong value.
  auto c = m.value().created();
  if (c.is_err()) {
    EXPECT_EQ(c.err().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(display(c.err()), "creation time is not available for the filesystem");
  }
}

TEST(FileDebug, ModeWords) {
  // A special bit shares the column of the execute bit under it, in lower case when execute is set
  // and in upper case when it is not. 0104755 has owner execute and shows "rws"; 0104644 does not
  // and shows "rwS". The letters appear only for the types with a type letter, so 0000644, which
  // has no type bits, is printed as a number alone.
  struct Case {
    quon::u32 mode;
    const char* text;
  } cases[] = {
      {0100644, "0o100644 (-rw-r--r--)"},
      {0041777, "0o041777 (drwxrwxrwt)"},
      {0041776, "0o041776 (drwxrwxrwT)"},
      {0104755, "0o104755 (-rwsr-xr-x)"},
      {0104644, "0o104644 (-rwSr--r--)"},
      {0102710, "0o102710 (-rwx--s---)"},
      {0102700, "0o102700 (-rwx--S---)"},
      {0101777, "0o101777 (-rwxrwxrwx)"},  // sticky on a file shows nothing
      {0120777, "0o120777 (lrwxrwxrwx)"},
      {0010600, "0o010600 (prw-------)"},
      {0020620, "0o020620 (crw--w----)"},
      {0060660, "0o060660 (brw-rw----)"},
      {0140755, "0o140755"},  // a socket: the number alone
      {0000644, "0o000644"},
  };
  for (const Case& c : cases) {
    fs::Permissions p = fs::Permissions::from_mode(c.mode);
    EXPECT_EQ(render(p, fs::debug_permissions), ::std::string("Permissions(FilePermissions { mode: ") + c.text + " })");
    // The OS layer's type record shows the same form of its type bits.
    quon::std::sys::fs::unix::FileType t{c.mode & 0170000};
    ::std::string type_form = render(t, quon::std::sys::fs::unix::debug_file_type);
    // The two characters taken from the text are the digits right after "0o". The type bits fill
    // just these: 0104755 & 0170000 is 0100000, so both forms start with "10", and the setuid
    // digit 4 is gone.
    EXPECT_EQ(type_form.rfind("FileType { mode: 0o" + ::std::string(c.text + 2, 2), 0), 0u) << type_form;
  }
}

TEST_F(Files, DebugFormsOfFilesOptionsAndMetadata) {
  ::std::string p = dir.path("f");
  ASSERT_TRUE(fs::write(P(p), bytes("12345")).is_ok());
  // The mode of a newly created file depends on the umask, so it is fixed here for the exact text
  // expected below.
  ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
  auto f = fs::File::open(P(p));
  int fd = f.value().as_raw_fd();
  EXPECT_EQ(render(f.value(), fs::debug_file),
            "File { fd: " + ::std::to_string(fd) + ", path: \"" + p + "\", read: true, write: false }");
  auto w = fs::OpenOptions::new_().write(true).open(P(p));
  EXPECT_NE(render(w.value(), fs::debug_file).find("read: false, write: true }"), ::std::string::npos);

  fs::OpenOptions o = fs::OpenOptions::new_();
  o.read(true).create_new(true).custom_flags(O_NOFOLLOW);
  // The mode 438 is 0666 in decimal, the default for new files. The flag number is put in at run
  // time because the value of O_NOFOLLOW differs between platforms.
  EXPECT_EQ(render(o, fs::debug_open_options),
            "OpenOptions { read: true, write: false, append: false, truncate: false, create: false, "
            "create_new: true, custom_flags: " + ::std::to_string(O_NOFOLLOW) + ", mode: 438 }");

  auto m = fs::metadata(P(p));
  ::std::string md = render(m.value(), fs::debug_metadata);
  // Compared only up to "modified: ", because the times that follow change from run to run.
  EXPECT_EQ(md.rfind("Metadata { file_type: FileType { is_file: true, is_dir: false, is_symlink: false, .. }, "
                     "permissions: Permissions(FilePermissions { mode: 0o100644 (-rw-r--r--) }), len: 5, modified: ",
                     0),
            0u)
      << md;
  EXPECT_NE(md.find("accessed: "), ::std::string::npos);
  // The last six characters are ", .. }", the mark that some fields are left out.
  EXPECT_EQ(md.substr(md.size() - 6), ", .. }");
}

TEST_F(Files, ReadToStringRefusesInvalidText) {
  ::std::string p = dir.path("f");
  // Valid text followed by one bad byte, so the read has to refuse the whole file and not return
  // the "ok" in front.
  ASSERT_TRUE(fs::write(P(p), bytes("ok\xff")).is_ok());
  auto s = fs::read_to_string(P(p));
  ASSERT_TRUE(s.is_err());
  EXPECT_EQ(display(s.err()), "stream did not contain valid UTF-8");
  ASSERT_TRUE(fs::write(P(p), bytes("fine")).is_ok());
  auto t = fs::read_to_string(P(p));
  EXPECT_EQ(::std::string(t.value().as_str().ptr, t.value().as_str().len), "fine");
}

TEST_F(Files, CopyKeepsContentAndPermissions) {
  ::std::string src = dir.path("src"), dst = dir.path("dst");
  // Several sizes, so that more than one kernel copy chunk and the loop's 8 KiB buffer
  // both have a remainder.
  for (size_t size : {size_t(0), size_t(1), size_t(8193), size_t(1 << 20) + 7}) {
    SCOPED_TRACE(size);
    ::std::string content(size, '\0');
    // 131 is odd, so the pattern takes all 256 byte values before it repeats: 7, 138, 13 and so
    // on. A lost or moved piece therefore shows up in the comparison, unless the shift is a
    // multiple of 256.
    for (size_t i = 0; i < size; ++i) content[i] = char(i * 131 + 7);
    ASSERT_TRUE(fs::write(P(src), bytes(content)).is_ok());
    ASSERT_EQ(::chmod(src.c_str(), 0751), 0);
    // These 28 bytes are longer than the sources of 0 and 1 byte, so a copy that did not truncate
    // the destination would leave an old tail behind.
    ASSERT_TRUE(fs::write(P(dst), bytes("old contents that are longer")).is_ok());
    // Differs from the source's 0751, so the check at the end shows that an existing destination
    // takes over the source's permissions.
    ASSERT_EQ(::chmod(dst.c_str(), 0600), 0);
    auto n = fs::copy(P(src), P(dst));
    ASSERT_TRUE(n.is_ok()) << display(n.err());
    EXPECT_EQ(n.value(), size);
    EXPECT_EQ(slurp(dst), content);
    EXPECT_EQ(fs::metadata(P(dst)).value().mode() & 07777, 0751u);
  }
}

// Files the kernel generates report size 0 but have content: it is copied all the same.
TEST_F(Files, CopyOfASourceReportedEmptyStillCopiesItsContent) {
  auto probe = fs::metadata(P("/proc/self/status"));
  if (probe.is_err()) GTEST_SKIP() << "/proc is not mounted";
  if (probe.value().len() != 0) GTEST_SKIP() << "/proc/self/status reports a size here, the case needs 0";
  ::std::string dst = dir.path("status");
  auto n = fs::copy(P("/proc/self/status"), P(dst));
  ASSERT_TRUE(n.is_ok()) << display(n.err());
  EXPECT_GT(n.value(), 0u);
  ::std::string copied = slurp(dst);
  // The kernel writes this text anew for each reader, so it is not compared with a second read.
  // The reported count, the size of the copy and its first field are checked instead.
  EXPECT_EQ(copied.size(), n.value());
  EXPECT_EQ(copied.rfind("Name:", 0), 0u) << copied.substr(0, 40);
}

TEST_F(Files, CopyRefusesWhatIsNotARegularFile) {
  auto r = fs::copy(P(dir.root()), P(dir.path("x")));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(r.err()), "the source path is neither a regular file nor a symlink to a regular file");
  // The source has to be checked before the destination is opened, or an empty "x" would be left
  // behind.
  EXPECT_NE(::access(dir.path("x").c_str(), F_OK), 0);

  // A link to a regular file is followed; a destination that is a device gets the bytes.
  ASSERT_TRUE(fs::write(P(dir.path("f")), bytes("abc")).is_ok());
  ASSERT_EQ(::symlink("f", dir.path("l").c_str()), 0);
  EXPECT_EQ(fs::copy(P(dir.path("l")), P(dir.path("g"))) | fs_test::or_(0), 3u);
  EXPECT_EQ(slurp(dir.path("g")), "abc");
  EXPECT_EQ(fs::copy(P(dir.path("f")), P("/dev/null")) | fs_test::or_(0), 3u);
}

TEST_F(Files, NulInAPathIsRefusedBeforeAnyCall) {
  ::std::string p = dir.path("a") + ::std::string(1, '\0') + "b";
  auto r = fs::File::open(P(p));
  ASSERT_TRUE(r.is_err());
  // A path cut at the NUL would name "a", which does not exist, and the error would be a different
  // one. This text shows that the check came first.
  EXPECT_EQ(display(r.err()), "file name contained an unexpected NUL byte");
  // Long names take the heap copy; the rule is the same.
  ::std::string long_name = dir.path(::std::string(400, 'x')) + ::std::string(1, '\0');
  // A name of 400 bytes is longer than the usual limit of 255, so a call that reached the kernel
  // would complain about the length and not about the NUL.
  EXPECT_EQ(display(fs::metadata(P(long_name)).err()), "file name contained an unexpected NUL byte");
}

}  // namespace
