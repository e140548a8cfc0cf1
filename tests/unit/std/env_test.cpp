/*
 * Runs the env module against the real process environment, argument vector and working directory,
 * and compares its answers with libc's or with fixed text. Small helpers convert between byte
 * slices, OsStr views and std::string so that gtest can compare them, and show captures what a
 * formatting function writes. The environment, the stored argument globals and the working
 * directory belong to the whole process. SavedVar therefore puts variables back when a test ends,
 * while stores and chdir calls in the test bodies do the same for the other two.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "std/env.h"
#include "std/sys/args/unix.h"
#include "std/sys/env/unix.h"
#include "support/panic_capture.h"
#include "support/stress.h"

namespace env = ::quon::std::env;
using quon::std::ffi::os_str::OsStr;
using quon::std::ffi::os_str::OsString;
using quon::Slice;
using quon::u8;

namespace {

// Views of the caller's bytes: a literal, or a string that outlives the view.
Slice<const u8> bytes(const std::string& s) {
  // The length comes from size(), so a NUL inside the string stays in the view; the keys built
  // from "A\0B" with length 3 depend on that.
  return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()};
}
// A literal picks this overload because decaying to a pointer beats building a std::string, so the
// view points at static storage and not at a temporary. The view ends at the first NUL.
Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), strlen(s)}; }
std::string str(Slice<const u8> b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
OsStr os(const std::string& s) { return OsStr::from_bytes(bytes(s)); }
OsStr os(const char* s) { return OsStr::from_bytes(bytes(s)); }

// FormatFn does not depend on T, so nothing here ties the formatter to the pointer's type: the
// caller has to pass a formatter written for T.
template <class T>
std::string show(quon_test::FormatFn fn, const T* value) {
  quon_test::RecordingSink sink;
  quon_test::Formatter f(sink.ref(), quon_test::Opts{}.options());
  EXPECT_EQ(fn(value, &f), quon_test::Result::Ok);
  return sink.out;
}

// Restores a variable as it was when the test started.
struct SavedVar {
  std::string name;
  // Kept apart from value because unset and set-to-empty are different states, and an empty HOME
  // must come back as empty.
  bool had;
  std::string value;
  explicit SavedVar(const char* n) : name(n) {
    const char* v = getenv(n);
    had = v != nullptr;
    // Copied at once, since the pointer from getenv may stop being valid when the variable is
    // changed.
    if (had) value = v;
  }
  // Being a destructor, this also runs when an ASSERT leaves the test body early.
  ~SavedVar() {
    if (had) setenv(name.c_str(), value.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// The search for '=' starts at the second byte, so a leading '=' belongs to the key. In "=A=b" the
// first match is at index 2, giving key "=A" and value "b"; in "==" it is at index 1, giving key
// "=" and an empty value. "=AB" has no '=' after its first byte and is dropped.
TEST(EnvBlock, EntriesSplitAtTheFirstEqualsAfterTheFirstByte) {
  struct Row {
    const char* entry;
    bool kept;
    const char* key;
    const char* value;
  } rows[] = {
      {"A=b", true, "A", "b"},       {"A=b=c", true, "A", "b=c"}, {"A=", true, "A", ""},
      {"=A=b", true, "=A", "b"},     {"==", true, "=", ""},       {"A", false, "", ""},
      {"=", false, "", ""},          {"", false, "", ""},         {"=AB", false, "", ""},
      {"\xff=\xfe", true, "\xff", "\xfe"},
  };
  for (const Row& r : rows) {
    Slice<const u8> k{}, v{};
    bool kept = quon::std::sys::env::unix::split_entry(bytes(r.entry), &k, &v);
    EXPECT_EQ(kept, r.kept) << r.entry;
    // The slices are compared only when both sides say the entry is kept; a disagreement has
    // already been reported by the line above.
    if (kept && r.kept) {
      EXPECT_EQ(str(k), r.key) << r.entry;
      EXPECT_EQ(str(v), r.value) << r.entry;
    }
  }
}

TEST(EnvVars, LookupSetRemoveAndTheSnapshot) {
  SavedVar saved("QUON_ENV_TEST");
  // The value has an '=' of its own, so the entry reads QUON_ENV_TEST=one=two. A split at the last
  // '=' would give the key QUON_ENV_TEST=one and leave seen at 0.
  env::set_var(os("QUON_ENV_TEST"), os("one=two"));
  quon::Option<OsString> v = env::_var_os(bytes("QUON_ENV_TEST"));
  ASSERT_TRUE(v.is_some());
  EXPECT_EQ(str(v->as_os_str().as_bytes()), "one=two");

  // The snapshot holds the variable once, split at its first '='; later changes do not
  // reach it.
  env::VarsOs snapshot = env::vars_os();
  // Removed before the first next(), so a listing that read the environment lazily would miss the
  // variable.
  env::remove_var(os("QUON_ENV_TEST"));
  EXPECT_TRUE(env::_var_os(bytes("QUON_ENV_TEST")).is_none());
  int seen = 0;
  for (auto e = snapshot.next(); e; e = snapshot.next()) {
    if (str(e->key.as_os_str().as_bytes()) == "QUON_ENV_TEST") {
      ++seen;
      EXPECT_EQ(str(e->value.as_os_str().as_bytes()), "one=two");
    }
  }
  EXPECT_EQ(seen, 1);

  // A key with a NUL can never be set: reading it is "not set", writing it an error.
  EXPECT_TRUE(env::_var_os(bytes(std::string("PATH\0X", 6))).is_none());
  // The sys-level call is used here because it returns the error, whereas env::set_var panics on
  // the same key.
  auto r = quon::std::sys::env::unix::setenv(bytes(std::string("A\0B", 3)), bytes("v"));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().kind(), quon::std::io::ErrorKind::InvalidInput);
}

TEST(EnvVars, KeysEitherSideOfTheStackBufferReadAlike) {
  // With its terminating NUL a 383-byte key needs 384 bytes and a 384-byte key needs 385, so the
  // first two lengths lie on either side of a 384-byte buffer; 1000 is well past it.
  for (size_t n : {383u, 384u, 1000u}) {
    std::string key(n, 'K');
    std::string value = "value of " + std::to_string(n);
    // Set through libc directly, so that only the reading side depends on the key's length here.
    ASSERT_EQ(setenv(key.c_str(), value.c_str(), 1), 0);
    quon::Option<OsString> v = env::_var_os(bytes(key));
    ASSERT_TRUE(v.is_some()) << n;
    EXPECT_EQ(str(v->as_os_str().as_bytes()), value);
    unsetenv(key.c_str());
    EXPECT_TRUE(env::_var_os(bytes(key)).is_none()) << n;
  }
}

TEST(EnvVars, TextLookupAndItsErrors) {
  SavedVar saved("QUON_ENV_TEST");
  // The byte 0xFF occurs in no valid UTF-8 text, so the variable exists but cannot be returned as
  // a String. Both printed forms show it escaped, as the four characters \xFF.
  setenv("QUON_ENV_TEST", "\xff", 1);
  auto bad = env::_var(bytes("QUON_ENV_TEST"));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.err().kind(), env::VarError::Kind::NotUnicode);
  EXPECT_EQ(show(env::display_var_error, &bad.err()),
            "environment variable was not valid unicode: \"\\xFF\"");
  EXPECT_EQ(show(env::debug_var_error, &bad.err()), "NotUnicode(\"\\xFF\")");

  unsetenv("QUON_ENV_TEST");
  auto missing = env::_var(bytes("QUON_ENV_TEST"));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(show(env::display_var_error, &missing.err()), "environment variable not found");
  EXPECT_EQ(show(env::debug_var_error, &missing.err()), "NotPresent");

  setenv("QUON_ENV_TEST", "ok", 1);
  auto good = env::_var(bytes("QUON_ENV_TEST"));
  ASSERT_TRUE(good.is_ok());
  EXPECT_EQ(std::string(good.value().as_str().ptr, good.value().len()), "ok");
}

TEST(EnvVars, SettingAKeyWithANulPanics) {
  quon::test::PanicCapture cap;
  // Key and value appear in debug form inside the backquotes, so the NUL is printed as \0 and the
  // quotes are part of the text.
  std::string m = cap.caught_text([] { env::set_var(os(std::string("A\0B", 3)), os("v")); });
  EXPECT_EQ(m, "failed to set environment variable `\"A\\0B\"` to `\"v\"`: file name contained an "
               "unexpected NUL byte");
}

// Many readers list and look up while writers set and remove: every snapshot is whole (no
// torn or freed entry), and nothing hangs.
TEST(EnvVars, ConcurrentSetAndList) {
  quon::test::watchdog("environment set/list", 60, [] {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
      // w is captured by copy because the loop variable changes while the thread runs. It also
      // gives each writer a key of its own, so the two never touch the same variable.
      threads.emplace_back([w, &stop] {
        std::string key = "QUON_ENV_STRESS_" + std::to_string(w);
        for (int i = 0; i < 2000 && !stop.load(); ++i) {
          env::set_var(os(key), os("value-" + std::to_string(i)));
          if (i % 3 == 0) env::remove_var(os(key));
        }
      });
    }
    std::atomic<int> bad{0};
    for (int r = 0; r < 2; ++r) {
      threads.emplace_back([&bad] {
        for (int i = 0; i < 300; ++i) {
          env::VarsOs all = env::vars_os();
          for (auto e = all.next(); e; e = all.next()) {
            std::string k = str(e->key.as_os_str().as_bytes());
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // Variables outside the stress prefix are skipped because their values are not the
            // test's.
            if (k.rfind("QUON_ENV_STRESS_", 0) == 0 &&
                str(e->value.as_os_str().as_bytes()).rfind("value-", 0) != 0) {
              bad.fetch_add(1);
            }
          }
          auto v = env::_var_os(bytes("QUON_ENV_STRESS_0"));
          // Finding nothing is a valid answer, as writer 0 removes its key after rounds 0, 3, 6
          // and so on; only a value without the prefix counts as bad.
          if (v && str(v->as_os_str().as_bytes()).rfind("value-", 0) != 0) bad.fetch_add(1);
        }
      });
    }
    // The threads hold references to stop and bad, so they must be joined before this scope ends.
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
  });
  // The last round is 1999, and 1999 % 3 is 1, so the writers finish with their keys still set.
  unsetenv("QUON_ENV_STRESS_0");
  unsetenv("QUON_ENV_STRESS_1");
}

TEST(EnvArgs, CopiesUpToTheFirstNullEntry) {
  namespace imp = quon::std::sys::args::unix::imp;
  // The two globals describe the real command line, so they are saved here and stored back at the
  // end of the test.
  const u8* const* saved_argv = imp::ARGV.load();
  quon::isize saved_argc = imp::ARGC.load();
  const char* a0 = "prog";
  const char* a2 = "never";
  // The count stored below is 3, but entry 1 is null, so the copy has to stop after "prog" and not
  // reach "never".
  const u8* vec[] = {reinterpret_cast<const u8*>(a0), nullptr, reinterpret_cast<const u8*>(a2), nullptr};
  imp::ARGV.store(vec);
  imp::ARGC.store(3);
  env::ArgsOs a = env::args_os();
  EXPECT_EQ(a.len(), 1u);
  EXPECT_EQ(show(env::debug_args_os, &a), "ArgsOs { inner: [\"prog\"] }");
  // ARGC still says 3 here: a null vector gives an empty list whatever the count is.
  imp::ARGV.store(nullptr);
  EXPECT_EQ(env::args_os().len(), 0u);

  const char* b0 = "x";
  // The bytes C3 A9 are the UTF-8 form of é, so the argument is 5 bytes and 3 characters long, and
  // the debug text prints it unescaped.
  const char* b1 = "\xc3\xa9t\xc3\xa9";
  const u8* vec2[] = {reinterpret_cast<const u8*>(b0), reinterpret_cast<const u8*>(b1), nullptr};
  imp::ARGV.store(vec2);
  imp::ARGC.store(2);
  env::Args args = env::args();
  EXPECT_EQ(show(env::debug_args, &args), "Args { inner: [\"x\", \"été\"] }");
  quon::Option<quon::String> last = args.next_back();
  ASSERT_TRUE(last.is_some());
  EXPECT_EQ(std::string(last->as_str().ptr, last->len()), b1);
  // The debug form lists what is still to come, so the argument taken from the back is gone.
  EXPECT_EQ(show(env::debug_args, &args), "Args { inner: [\"x\"] }");

  const char* bad = "\xff";
  const u8* vec3[] = {reinterpret_cast<const u8*>(bad), nullptr};
  imp::ARGV.store(vec3);
  imp::ARGC.store(1);
  quon::test::PanicCapture cap;
  std::string m = cap.caught_text([] { env::args().next(); });
  EXPECT_EQ(m, "called `Result::unwrap()` on an `Err` value: \"\\xFF\"");

  // Needed before returning, because ARGV points at a local array.
  imp::ARGV.store(saved_argv);
  imp::ARGC.store(saved_argc);
}

TEST(EnvDirs, CurrentDirectoryLongerThanTheFirstBuffer) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the six X
  // characters.
  char tmpl[] = "/tmp/quon-env-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string deep = tmpl;
  std::string component(100, 'd');
  // The root is 20 bytes and each level adds 101, so the loop stops after 22 levels at 20 + 22 *
  // 101 = 2242 bytes.
  while (deep.size() < 2200) {
    deep += "/" + component;
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep;
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  auto cwd = env::current_dir();
  // Goes back before the result is checked, so that a failed expectation does not leave later
  // tests in the deep directory.
  ASSERT_EQ(chdir(here), 0);
  ASSERT_TRUE(cwd.is_ok());
  EXPECT_EQ(str(cwd.value().as_bytes()), deep);
  EXPECT_EQ(cwd.value().capacity(), deep.size()) << "the buffer is shrunk to the path";

  ASSERT_TRUE(env::set_current_dir(quon::std::path::Path::from_bytes(bytes(tmpl))).is_ok());
  auto moved = env::current_dir();
  ASSERT_EQ(chdir(here), 0);
  ASSERT_TRUE(moved.is_ok());
  EXPECT_EQ(str(moved.value().as_bytes()), tmpl);
  EXPECT_TRUE(env::set_current_dir(quon::std::path::Path::from_bytes(bytes("/nonexistent/quon"))).is_err());
  std::string rm = std::string("rm -rf ") + tmpl;
  ASSERT_EQ(system(rm.c_str()), 0);
}

TEST(EnvDirs, HomeAndTemporaryDirectories) {
  SavedVar home("HOME"), tmp("TMPDIR");
  setenv("HOME", "/home/quon-test", 1);
  auto h = env::home_dir();
  ASSERT_TRUE(h.is_some());
  EXPECT_EQ(str(h->as_bytes()), "/home/quon-test");

  // Empty falls back to the password database, whatever it says for this user.
  setenv("HOME", "", 1);
  struct passwd* pw = getpwuid(getuid());
  auto fallback = env::home_dir();
  // A user without a password entry or home directory is a valid setup, and the expected answer is
  // then None.
  if (pw == nullptr || pw->pw_dir == nullptr) {
    EXPECT_TRUE(fallback.is_none());
  } else {
    ASSERT_TRUE(fallback.is_some());
    EXPECT_EQ(str(fallback->as_bytes()), pw->pw_dir);
  }

  unsetenv("TMPDIR");
  EXPECT_EQ(str(env::temp_dir().as_bytes()), "/tmp");
  // Unlike HOME, an empty TMPDIR is taken as it is; only an unset one gives /tmp.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(str(env::temp_dir().as_bytes()), "");
  setenv("TMPDIR", "/var/quon", 1);
  EXPECT_EQ(str(env::temp_dir().as_bytes()), "/var/quon");
}

TEST(EnvSearchPaths, SplitAndJoin) {
  // A list with n separators has n + 1 pieces: "a::b:" has three and gives four, two of them
  // empty. The empty string therefore gives one empty piece, not none.
  struct Row {
    std::string in;
    std::vector<std::string> out;
  } rows[] = {
      {"", {""}},
      {"/bin", {"/bin"}},
      {"/bin:/usr/bin", {"/bin", "/usr/bin"}},
      {"a::b:", {"a", "", "b", ""}},
      {":", {"", ""}},
  };
  for (const Row& r : rows) {
    env::SplitPaths it = env::split_paths(os(r.in));
    std::vector<std::string> got;
    for (auto p = it.next(); p; p = it.next()) got.push_back(str(p->as_bytes()));
    EXPECT_EQ(got, r.out) << r.in;
    // Joining the pieces gives the input back.
    std::vector<OsStr> pieces;
    // The pieces are views into the strings of got, which must stay unchanged until the join is
    // done.
    for (const std::string& s : got) pieces.push_back(os(s));
    auto joined = env::join_paths(pieces);
    ASSERT_TRUE(joined.is_ok());
    EXPECT_EQ(str(joined.value().as_os_str().as_bytes()), r.in);
  }
  env::SplitPaths it = env::split_paths(os("a"));
  EXPECT_EQ(show(env::debug_split_paths, &it), "SplitPaths { .. }");

  // Joining "a:b" would give a list that splits into three pieces instead of two, so the separator
  // inside a piece is an error.
  std::vector<OsStr> bad{os("/bin"), os("a:b")};
  auto err = env::join_paths(bad);
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(show(env::display_join_paths_error, &err.err()), "path segment contains separator `:`");
  EXPECT_EQ(show(env::debug_join_paths_error, &err.err()), "JoinPathsError { inner: JoinPathsError }");
}

TEST(EnvVars, DebugFormsOfTheSnapshots) {
  // The entries are built by hand because the content and order of the real environment are not
  // known to the test.
  quon::alloc::vec::Vec<quon::std::sys::env::unix::EnvEntry> items;
  auto entry = [](const char* k, const char* v) {
    quon::alloc::vec::Vec<u8> kk, vv;
    kk.extend_from_slice(bytes(k));
    vv.extend_from_slice(bytes(v));
    return quon::std::sys::env::unix::EnvEntry{std::move(kk), std::move(vv)};
  };
  items.push(entry("A", "1"));
  items.push(entry("B", "\xff"));
  env::VarsOs v(std::move(items));
  EXPECT_EQ(show(env::debug_vars_os, &v), "VarsOs { inner: [(\"A\", \"1\"), (\"B\", \"\\xFF\")] }");
  quon::alloc::vec::Vec<quon::std::sys::env::unix::EnvEntry> text;
  text.push(entry("A", "1"));
  env::Vars t{env::VarsOs(std::move(text))};
  EXPECT_EQ(show(env::debug_vars, &t), "Vars { inner: [(\"A\", \"1\")] }");
  quon::alloc::vec::Vec<quon::std::sys::env::unix::EnvEntry> bad;
  bad.push(entry("B", "\xff"));
  env::Vars b{env::VarsOs(std::move(bad))};
  quon::test::PanicCapture cap;
  // VarsOs printed the same byte as an escape, but Vars shows text, so an entry that is not UTF-8
  // panics when it is formatted.
  EXPECT_EQ(cap.caught_text([&] { (void)show(env::debug_vars, &b); }),
            "called `Option::unwrap()` on a `None` value");
}

}  // namespace

namespace {

// The executable is this test binary; the link names the same file the kernel ran.
TEST(EnvDirs, CurrentExeIsTheRunningProgram) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  if (n < 0) GTEST_SKIP() << "/proc/self/exe is not readable here";
  auto exe = env::current_exe();
  ASSERT_TRUE(exe.is_ok());
  // readlink writes no terminating NUL, so the string is built from the returned length.
  EXPECT_EQ(str(exe.value().as_bytes()), std::string(self, size_t(n)));
}

}  // namespace
