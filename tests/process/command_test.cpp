// Children started through the library's Command, seen from the child's side and from the
// process table: both spawn routes (posix_spawn and fork/exec) for every behaviour that
// both routes must share, the exec-failure report, PATH searched in the child's
// environment, standard streams from descriptors 0-2, the SIGPIPE reset, inherited
// descriptors, output collection, kill and cached statuses, and waits under a timer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/harness.h"

using quon_test::ChildResult;

namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

ChildResult run_command(std::vector<std::string> args, Env env = {}) {
  return quon_test::run({.program = "command", .args = std::move(args), .env = std::move(env)});
}

const char* const ROUTES[] = {"posix", "fork"};

bool kernel_has_pidfd() {
  long fd = syscall(434, getpid(), 0);
  if (fd < 0) return false;
  close(int(fd));
  return true;
}

}  // namespace

TEST(Command, MissingProgramIsENOENTAndLeavesNoChild) {
  // With a pidfd wanted, the child sends one before its exec fails (where the kernel has
  // them): the parent closes it with the reaped record.
  struct Case {
    const char* route;
    const char* pidfd;
  } cases[] = {{"posix", ""}, {"fork", ""}, {"fork", "pidfd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.pidfd);
    ChildResult r = run_command({"missing", c.route, c.pidfd});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("route:") + c.route + "\nerror:2\nchildren:none\nnew_fds:0\n");
  }
}

TEST(Command, PreExecErrorsReachTheParent) {
  // A callback's own error (not from the OS) arrives as EINVAL, an OS error as its number.
  ChildResult r = run_command({"pre_exec_error"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "error:22\nerror:13\nchildren:none\n");
}

TEST(Command, NulInAnArgumentFailsBeforeAnythingStarts) {
  ChildResult r = run_command({"nul_in_argument"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "error:nul byte found in provided data\nforks:0\n");
}

TEST(Command, PathIsSearchedInTheChildsEnvironment) {
  char dir_template[] = "/tmp/quon-path-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string dir = dir_template, probe = dir + "/quon-path-probe";
  std::ofstream(probe) << "#!/bin/sh\necho probe-ran\n";
  ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
  const char* inherited = getenv("PATH");
  std::string plain = inherited != nullptr ? inherited : "/usr/bin:/bin";
  // Set: only the child's PATH holds the folder. Removed: only the parent's does, and the
  // child's default search must not find it there.
  ChildResult set = run_command({"path", "set", dir}, {{"PATH", plain}});
  ChildResult removed = run_command({"path", "removed", dir}, {{"PATH", dir + ":" + plain}});
  ChildResult cleared = run_command({"path", "cleared", dir}, {{"PATH", dir + ":" + plain}});
  unlink(probe.c_str());
  rmdir(dir.c_str());
  ASSERT_TRUE(set.exited_with(0)) << set.describe() << set.err;
  EXPECT_EQ(set.out, "route:fork\nout:probe-ran\n\n");
  ASSERT_TRUE(removed.exited_with(0)) << removed.describe() << removed.err;
  EXPECT_EQ(removed.out, "route:fork\nerror:2\n");
  ASSERT_TRUE(cleared.exited_with(0)) << cleared.describe() << cleared.err;
  EXPECT_EQ(cleared.out, "route:fork\nerror:2\n");
}

TEST(Command, StandardDescriptorsAsChoicesAreNotOverwritten) {
  // The child's stdout is the parent's fd 2 and its stderr the parent's fd 1.
  for (const char* route : ROUTES) {
    SCOPED_TRACE(route);
    ChildResult r = run_command({"swapped_streams", route});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.err, "to-out\n");
    EXPECT_EQ(r.out, std::string("to-err\nroute:") + route + "\n");
  }
}

TEST(Command, ChildSigpipeFollowsTheStartUpPolicy) {
  struct Case {
    const char* policy;
    const char* child;
  } cases[] = {{"0", "default"}, {"2", "ignored"}};
  for (const Case& c : cases)
    for (const char* route : ROUTES) {
      SCOPED_TRACE(std::string(c.policy) + " " + route);
      ChildResult r = run_command({"sigpipe", route}, {{"QUON_SIGPIPE_POLICY", c.policy}});
      ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
      EXPECT_EQ(r.out, std::string("route:") + route + "\nsigpipe:" + c.child + "\n");
    }
}

TEST(Command, ChildSeesOnlyTheStandardDescriptors) {
  bool pidfd = kernel_has_pidfd();
  if (!pidfd) std::cout << "[ note ] no pidfd here: the parent holds no pidfd and the child gets none\n";
  struct Case {
    const char* route;
    const char* pidfd;
  } cases[] = {{"posix", ""}, {"fork", ""}, {"fork", "pidfd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.pidfd);
    ChildResult r = run_command({"only_standard_fds", c.route, c.pidfd});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("pidfd:") + (pidfd ? "yes" : "no") + "\nroute:" + c.route + "\nchild:fds:\n");
  }
}

TEST(Command, OutputCollectsBothPipesExactly) {
  for (const char* route : ROUTES) {
    SCOPED_TRACE(route);
    ChildResult r = run_command({"interleaved_output", route});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("route:") + route +
                         "\nstatus:exit status: 0\nout_len:1048576\nerr_len:1048576\nexact:yes\n");
  }
}

TEST(Command, KilledChildAndTheCachedStatus) {
  bool pidfd = kernel_has_pidfd();
  for (const char* with : {"", "pidfd"}) {
    if (*with && !pidfd) {
      std::cout << "[ skip ] kill through a pidfd: the kernel refuses pidfd_open\n";
      continue;
    }
    SCOPED_TRACE(with);
    ChildResult r = run_command({"killed", "posix", with});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("has_pidfd:") + (*with ? "yes" : "no") +
                         "\ntry_wait:running\nkill:ok\nstatus:signal: 9 (SIGKILL)\nkill_again:ok\ncached:yes\n"
                         "children:none\n");
  }
}

TEST(Command, WaitsSurviveATimer) {
  for (const char* route : ROUTES) {
    SCOPED_TRACE(route);
    ChildResult r = run_command({"interrupted_waits", route});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, "pid_wait:exit status: 3\npidfd_wait:exit status: 3\nerror:2\nchildren:none\n");
  }
}

TEST(Command, WorkingDirectoryWithoutTheChdirActionTakesTheForkRoute) {
  // A C library older than the chdir action takes the fork route either way.
  bool has_action = dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addchdir_np") != nullptr;
  struct Case {
    const char* mode;
    const char* route;
  } cases[] = {{"show", has_action ? "posix" : "fork"}, {"hide", "fork"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult r = quon_test::run({.program = "spawn_cwd", .args = {c.mode}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("route:") + c.route + "\nout:/\n");
  }
}

TEST(Command, ProcessGroupSessionAndCredentials) {
  for (const char* route : ROUTES) {
    SCOPED_TRACE(route);
    ChildResult r = run_command({"group_and_session", route});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, std::string("group_leader:yes\nsame_session:yes\nsession_leader:yes\nnew_group:yes\nroute:") +
                         route + "\n");
  }
}

TEST(Command, ExecReplacesTheProcessOrReturnsTheError) {
  ChildResult r = run_command({"exec"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "error:2\nreplaced shell 1\n");
}
