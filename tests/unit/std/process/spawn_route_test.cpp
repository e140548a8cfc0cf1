/*
 * Checks two decisions that need no child process: which route starts a command, and how the C
 * library's version text is parsed. Both are driven by tables. Each route case edits a copy of one
 * baseline, so its result follows from the edited facts alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "std/sys/pal/unix/os.h"
#include "std/sys/process/unix/unix.h"

namespace spawn = ::quon::std::sys::process::unix::unix;
using spawn::PidfdSupport;
using spawn::Route;

namespace {

// Everything posix_spawn can do, nothing it cannot.
constexpr spawn::RouteFacts PLAIN{
    .uid_or_gid = false, .path_may_change = false, .program_has_slash = false, .pre_exec = false,
    .groups = false, .chroot = false, .wants_pidfd = false, .pidfd = PidfdSupport::Unknown,
    .glibc_at_least_2_24 = true, .cwd = false, .addchdir_available = false};

}  // namespace

// Fork is the answer when the command needs something the spawn call cannot do, or the C library
// is too old. A changed PATH matters only for a bare name, since a name with a slash is not
// searched for. A missing pidfd variant forces Fork, while a failed probe still allows PosixSpawn.
// The last case fixes the precedence: a uid wins over a supported pidfd.
TEST(SpawnRoute, CommandFeaturesAgainstDetectedFacilities) {
  struct Case {
    const char* what;
    void (*edit)(spawn::RouteFacts&);
    Route route;
  } cases[] = {
      {"plain", [](spawn::RouteFacts&) {}, Route::PosixSpawn},
      {"uid or gid", [](spawn::RouteFacts& f) { f.uid_or_gid = true; }, Route::Fork},
      {"new PATH, bare name", [](spawn::RouteFacts& f) { f.path_may_change = true; }, Route::Fork},
      {"new PATH, name with slash",
       [](spawn::RouteFacts& f) { f.path_may_change = f.program_has_slash = true; }, Route::PosixSpawn},
      {"pre_exec", [](spawn::RouteFacts& f) { f.pre_exec = true; }, Route::Fork},
      {"groups", [](spawn::RouteFacts& f) { f.groups = true; }, Route::Fork},
      {"chroot", [](spawn::RouteFacts& f) { f.chroot = true; }, Route::Fork},
      {"pidfd, not probed", [](spawn::RouteFacts& f) { f.wants_pidfd = true; }, Route::ProbePidfd},
      {"pidfd, spawn variant present",
       [](spawn::RouteFacts& f) { f.wants_pidfd = true, f.pidfd = PidfdSupport::Supported; }, Route::PidfdSpawn},
      {"pidfd, spawn variant missing",
       [](spawn::RouteFacts& f) { f.wants_pidfd = true, f.pidfd = PidfdSupport::Unsupported; }, Route::Fork},
      {"pidfd, probe failed",
       [](spawn::RouteFacts& f) { f.wants_pidfd = true, f.pidfd = PidfdSupport::ProbeFailed; }, Route::PosixSpawn},
      {"no pidfd wanted, support unknown", [](spawn::RouteFacts& f) { f.pidfd = PidfdSupport::Unsupported; },
       Route::PosixSpawn},
      {"old or unknown C library", [](spawn::RouteFacts& f) { f.glibc_at_least_2_24 = false; }, Route::Fork},
      {"directory, chdir action present",
       [](spawn::RouteFacts& f) { f.cwd = f.addchdir_available = true; }, Route::PosixSpawn},
      {"directory, no chdir action", [](spawn::RouteFacts& f) { f.cwd = true; }, Route::Fork},
      {"pidfd supported but uid set",
       [](spawn::RouteFacts& f) { f.wants_pidfd = true, f.pidfd = PidfdSupport::Supported, f.uid_or_gid = true; },
       Route::Fork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one edit from leaking into the next.
    spawn::RouteFacts f = PLAIN;
    c.edit(f);
    EXPECT_EQ(spawn::choose_route(f), c.route);
  }
}

// Two numeric parts are required and whatever follows a second dot is ignored, so "2.24.1" gives 2
// and 24. A plus sign before a part is accepted, a minus is not, and a part too large for its type
// makes the whole version unknown instead of wrapping.
TEST(SpawnRoute, CLibraryVersionText) {
  using quon::std::sys::pal::unix::os::parse_glibc_version;
  struct Case {
    const char* text;
    long major, minor;  // -1: unknown
  } cases[] = {{"2.36", 2, 36},  {"2.24.1", 2, 24}, {"3.0", 3, 0},    {"+2.+31", 2, 31}, {"2", -1, -1},
               {"2.x", -1, -1},  {"", -1, -1},      {".5", -1, -1},   {"2.-1", -1, -1},
               {"2.99999999999", -1, -1},           {"2.\xff", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string t = c.text;
    auto v = parse_glibc_version(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(t.data()), t.size()});
    // The cast to long keeps the -1 marker signed, whatever type the parsed part has.
    EXPECT_EQ(v.is_some() ? long(v->major) : -1, c.major);
    EXPECT_EQ(v.is_some() ? long(v->minor) : -1, c.minor);
  }
  // Asks the C library in use, so it holds only where that library reports a version the parser
  // accepts.
  EXPECT_TRUE(quon::std::sys::pal::unix::os::glibc_version().is_some());
}
