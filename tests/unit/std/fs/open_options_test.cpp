// Every combination of the six open options: the flags it stands for or the error that
// refuses it before any call, and what opening a real file with it does (access mode,
// append, close-on-exec, creation, truncation).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fs_test_util.h"

namespace {


using fs_test::P;
namespace fs = quon::std::fs;

constexpr const char* NEEDS_WRITE = "creating or truncating a file requires write or append access";
constexpr const char* NO_ACCESS = "must specify at least one of read, write, or append access";

struct Row {
  bool r, w, a, t, c, cn;
  int flags;          // expected when error is null
  const char* error;  // the refusal's text
};

// All 64 combinations follow from a few rules; the table spells each outcome out so that a
// broken rule shows as the rows it breaks.
Row expected(unsigned bits) {
  Row row{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16), bool(bits & 32), 0, nullptr};
  if (!row.r && !row.w && !row.a) {
    row.error = (row.t || row.c || row.cn) ? NEEDS_WRITE : NO_ACCESS;
    return row;
  }
  if (!row.w && !row.a && (row.t || row.c || row.cn)) {
    row.error = NEEDS_WRITE;
    return row;
  }
  if (row.a && row.t && !row.cn) {
    row.error = NEEDS_WRITE;
    return row;
  }
  int access = row.a ? (row.r ? O_RDWR | O_APPEND : O_WRONLY | O_APPEND) : row.r && row.w ? O_RDWR : row.r ? O_RDONLY : O_WRONLY;
  int creation = row.cn ? O_CREAT | O_EXCL : row.c ? (row.t ? O_CREAT | O_TRUNC : O_CREAT) : row.t ? O_TRUNC : 0;
  row.flags = access | creation | O_CLOEXEC;
  return row;
}

fs::OpenOptions options_of(const Row& row) {
  fs::OpenOptions o = fs::OpenOptions::new_();
  o.read(row.r).write(row.w).append(row.a).truncate(row.t).create(row.c).create_new(row.cn);
  return o;
}

std::string name_of(const Row& row) {
  ::std::string n;
  n += row.r ? "r" : "-";
  n += row.w ? "w" : "-";
  n += row.a ? "a" : "-";
  n += row.t ? "t" : "-";
  n += row.c ? "c" : "-";
  n += row.cn ? "n" : "-";
  return n;
}

// A few rows written out by hand, so the generator above is checked against plain facts.
TEST(OpenOptions, HandWrittenRows) {
  struct Case {
    unsigned bits;
    int flags;
    const char* error;
  } cases[] = {
      {0, 0, NO_ACCESS},
      {16, 0, NEEDS_WRITE},                              // create only
      {1, O_RDONLY | O_CLOEXEC, nullptr},                // read
      {2 | 16 | 8, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, nullptr},
      {4 | 8, 0, NEEDS_WRITE},                           // append + truncate
      {4 | 8 | 32, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, nullptr},
      {1 | 4, O_RDWR | O_APPEND | O_CLOEXEC, nullptr},
      {1 | 8, 0, NEEDS_WRITE},                           // read + truncate
      {2 | 32 | 16 | 8, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, nullptr},
  };
  for (const Case& c : cases) {
    Row row = expected(c.bits);
    SCOPED_TRACE(name_of(row));
    EXPECT_EQ(row.error == nullptr ? "" : row.error, ::std::string(c.error == nullptr ? "" : c.error));
    if (c.error == nullptr) {
      EXPECT_EQ(row.flags, c.flags);
    }
  }
}

TEST(OpenOptions, EveryCombinationGivesItsFlagsOrItsError) {
  for (unsigned bits = 0; bits < 64; ++bits) {
    Row row = expected(bits);
    SCOPED_TRACE(name_of(row));
    auto flags = options_of(row).as_inner().open_flags();
    // Opening a name in a folder that does not exist: an accepted combination reaches
    // the kernel (ENOENT), a refused one never does (a text payload, no OS error).
    auto opened = options_of(row).open(P("/nonexistent-quon-folder/f"));
    ASSERT_TRUE(opened.is_err());
    if (row.error != nullptr) {
      ASSERT_TRUE(flags.is_err());
      EXPECT_EQ(opened.err().kind(), quon::std::io::ErrorKind::InvalidInput);
      EXPECT_EQ(fs_test::display(opened.err()), row.error);
      EXPECT_EQ(opened.err().tag(), quon::std::io::Error::Tag::Custom);
    } else {
      ASSERT_TRUE(flags.is_ok());
      EXPECT_EQ(flags.value(), row.flags);
      EXPECT_EQ(opened.err().raw_os_error().unwrap_or(0), ENOENT);
    }
  }
}

TEST(OpenOptions, AccessModeBitsOfCustomFlagsAreIgnored) {
  fs::OpenOptions o = fs::OpenOptions::new_();
  o.read(true).custom_flags(O_RDWR | O_NOFOLLOW);
  auto flags = o.as_inner().open_flags();
  ASSERT_TRUE(flags.is_ok());
  EXPECT_EQ(flags.value(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// Opening a real file with each accepted combination, on an existing file with content and
// where no file exists.
TEST(OpenOptions, EveryAcceptedCombinationOpensAsItSays) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (unsigned bits = 0; bits < 64; ++bits) {
    Row row = expected(bits);
    if (row.error != nullptr) continue;
    SCOPED_TRACE(name_of(row));
    ::std::string existing = dir.path("e" + ::std::to_string(bits));
    int w = ::open(existing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(w, 0);
    ASSERT_EQ(::write(w, "abc", 3), 3);
    ::close(w);

    auto f = options_of(row).open(P(existing));
    if (row.cn) {
      ASSERT_TRUE(f.is_err());
      EXPECT_EQ(f.err().raw_os_error().unwrap_or(0), EEXIST);
      EXPECT_EQ(f.err().kind(), quon::std::io::ErrorKind::AlreadyExists);
    } else {
      ASSERT_TRUE(f.is_ok()) << fs_test::display(f.err());
      int fd = f.value().as_raw_fd();
      int fl = ::fcntl(fd, F_GETFL);
      EXPECT_EQ(fl & (O_ACCMODE | O_APPEND), row.flags & (O_ACCMODE | O_APPEND));
      EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      struct stat st;
      ASSERT_EQ(::fstat(fd, &st), 0);
      EXPECT_EQ(st.st_size, (row.flags & O_TRUNC) ? 0 : 3);
    }

    ::std::string missing = dir.path("m" + ::std::to_string(bits));
    auto g = options_of(row).open(P(missing));
    if (row.c || row.cn) {
      ASSERT_TRUE(g.is_ok()) << fs_test::display(g.err());
      EXPECT_EQ(::access(missing.c_str(), F_OK), 0);
    } else {
      ASSERT_TRUE(g.is_err());
      EXPECT_EQ(g.err().kind(), quon::std::io::ErrorKind::NotFound);
    }
  }
}

TEST(OpenOptions, NewFilesGetTheModeLessTheUmask) {
  quon_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  mode_t old = ::umask(027);
  auto a = fs::File::create(P(dir.path("default")));
  auto b = fs::OpenOptions::new_().write(true).create(true).mode(0754).open(P(dir.path("given")));
  ::umask(old);
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  struct stat st;
  ASSERT_EQ(::stat(dir.path("default").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(dir.path("given").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

}  // namespace
