/*
 * Checks how a command is modelled before any child is started: program classification, the
 * argument vector, environment blocks, stream choices turned into descriptors, and debug text. The
 * public Command is driven along with the inner common::Command, which the former exposes through
 * as_inner(). Small helpers turn slices, captured blocks and formatter output into std::string, so
 * expectations compare as plain text. Some tests touch process-wide state, namely environment
 * variables and descriptor 0, and undo that before they end.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "std/process.h"
#include "std/os/unix/process.h"
#include "std/sys/process/unix/common.h"

namespace common = ::quon::std::sys::process::unix::common;
using quon::Slice;
using quon::u8;
using quon::std::ffi::os_str::OsStr;
using quon::std::process::Command;

namespace {

// Borrows the storage of s: with a literal argument the temporary string dies at the end of the
// full expression, so the slice must not be held longer. The length comes from the string, which
// lets embedded NUL bytes through.
Slice<const u8> bytes(const std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }
std::string str(Slice<const u8> b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
OsStr os(const std::string& s) { return OsStr::from_bytes(bytes(s)); }

// Runs one formatter function on the value and returns what the sink recorded. A formatter that
// reports failure fails the test, but the text gathered so far is still returned.
template <class T>
std::string show(quon_test::FormatFn fn, const T* value, bool alternate = false) {
  quon_test::RecordingSink sink;
  quon_test::Opts o;
  o.alternate = alternate;
  quon_test::Formatter f(sink.ref(), o.options());
  EXPECT_EQ(fn(value, &f), quon_test::Result::Ok);
  return sink.out;
}

// Entries keep the order in which capture_env delivers them, so callers can check sorting too. No
// block at all becomes the single marker "<inherit>", which stays distinct from an empty block,
// returned as an empty vector.
std::vector<std::string> block_of(common::Command& c) {
  std::vector<std::string> out;
  quon::Option<common::CStringArray> b = c.capture_env();
  if (b.is_none()) return {"<inherit>"};
  for (quon::usize i = 0; i < b->len(); ++i) out.push_back(str(b->get(i)));
  return out;
}

}  // namespace

// A leading slash means Absolute, a slash anywhere else Relative, and no slash, as in the empty
// name, PathLookup. So "a/b" is Relative although it does not begin with a dot.
TEST(CommandModel, ProgramKinds) {
  struct Case {
    const char* program;
    common::ProgramKind kind;
  } cases[] = {{"/bin/ls", common::ProgramKind::Absolute}, {"./x", common::ProgramKind::Relative},
               {"a/b", common::ProgramKind::Relative},    {"ls", common::ProgramKind::PathLookup},
               {"", common::ProgramKind::PathLookup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(common::Command(bytes(c.program)).get_program_kind(), c.kind);
  }
}

TEST(CommandModel, ArgumentsAndTheNulStandIn) {
  Command c(os("prog"));
  c.arg(os("x")).arg(os(std::string("a\0b", 3)));
  quon::std::os::unix::process::arg0(c, os("zero"));
  const common::CStringArray& argv = c.as_inner().get_argv();
  ASSERT_EQ(argv.len(), 3u);
  EXPECT_EQ(str(argv.get(0)), "zero");
  EXPECT_EQ(str(argv.get(2)), "<string-with-nul>");
  // The slot after the last counted entry holds the null pointer that the exec family needs as
  // terminator; len() does not count it.
  EXPECT_EQ(argv.as_ptr()[3], nullptr);
  EXPECT_TRUE(c.as_inner().saw_nul());
  EXPECT_EQ(str(c.get_program().as_bytes()), "prog");
  std::vector<std::string> args;
  // Iteration starts after slot 0, so neither the program nor its arg0 replacement appears among
  // the arguments.
  for (auto a = c.get_args(); auto s = a.next();) args.push_back(str(s->as_bytes()));
  EXPECT_EQ(args, (std::vector<std::string>{"x", "<string-with-nul>"}));
  EXPECT_FALSE(Command(os("prog")).as_inner().saw_nul());
  Command nul_program(os(std::string("p\0q", 3)));
  EXPECT_TRUE(nul_program.as_inner().saw_nul());
  EXPECT_EQ(str(nul_program.get_program().as_bytes()), "<string-with-nul>");
}

TEST(CommandModel, EnvironmentBlocks) {
  // No change: the child inherits. Cleared then set: exactly that variable. A removal after
  // the clear only deletes the change. A value with a NUL is left out and remembered.
  common::Command plain(bytes("p"));
  EXPECT_EQ(block_of(plain), (std::vector<std::string>{"<inherit>"}));

  // GONE is dropped by the clear, B is set and then removed, and NEVER was not set at all. After a
  // clear there is nothing inherited to hide, so a removal leaves no record and vars() holds just
  // A.
  common::Command cleared(bytes("p"));
  cleared.env_set(bytes("GONE"), bytes("1"));
  cleared.env_clear();
  cleared.env_set(bytes("B"), bytes("2"));
  cleared.env_set(bytes("A"), bytes("1"));
  cleared.env_remove(bytes("B"));
  cleared.env_remove(bytes("NEVER"));
  EXPECT_EQ(block_of(cleared), (std::vector<std::string>{"A=1"}));
  EXPECT_EQ(cleared.env().vars().len, 1u);
  EXPECT_FALSE(cleared.saw_nul());

  common::Command nul(bytes("p"));
  nul.env_clear();
  nul.env_set(bytes("OK"), bytes("yes"));
  nul.env_set(bytes("BAD"), bytes(std::string("x\0y", 3)));
  EXPECT_EQ(block_of(nul), (std::vector<std::string>{"OK=yes"}));
  EXPECT_TRUE(nul.saw_nul());

  // Over the parent's environment: set replaces, removal takes out.
  ASSERT_EQ(setenv("QUON_CMD_TEST_KEEP", "old", 1), 0);
  ASSERT_EQ(setenv("QUON_CMD_TEST_DROP", "x", 1), 0);
  common::Command over(bytes("p"));
  over.env_set(bytes("QUON_CMD_TEST_KEEP"), bytes("new"));
  over.env_remove(bytes("QUON_CMD_TEST_DROP"));
  // Captured while both variables are still set in this process, because the block merges the live
  // environment. The strings are copies, so the variables can be unset before the checks.
  std::vector<std::string> b = block_of(over);
  unsetenv("QUON_CMD_TEST_KEEP");
  unsetenv("QUON_CMD_TEST_DROP");
  EXPECT_EQ(std::count(b.begin(), b.end(), "QUON_CMD_TEST_KEEP=new"), 1);
  // rfind with position 0 can match only at the start, which makes this a prefix test: a result
  // other than 0 means the entry is not the dropped variable.
  for (const std::string& e : b) EXPECT_NE(e.rfind("QUON_CMD_TEST_DROP=", 0), 0u) << e;
  EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
}

// The name must match whole and in case, so PATHX and path do not count. Clearing counts without
// naming PATH, since it also takes away the inherited one.
TEST(CommandModel, PathChangesAreNoticed) {
  struct Case {
    void (*change)(common::Command&);
    bool path_may_change;
  } cases[] = {
      {[](common::Command&) {}, false},
      {[](common::Command& c) { c.env_set(bytes("PATHX"), bytes("1")); }, false},
      {[](common::Command& c) { c.env_set(bytes("path"), bytes("1")); }, false},
      {[](common::Command& c) { c.env_set(bytes("PATH"), bytes("/x")); }, true},
      {[](common::Command& c) { c.env_remove(bytes("PATH")); }, true},
      {[](common::Command& c) { c.env_clear(); }, true},
  };
  for (const Case& k : cases) {
    common::Command c(bytes("p"));
    k.change(c);
    EXPECT_EQ(c.env().have_changed_path(), k.path_may_change);
  }
}

namespace {

// A snapshot of one conversion. The result it was read from is gone when convert returns, so fd is
// a number to compare, not a descriptor to use.
struct Converted {
  common::ChildStdio::Kind kind;
  int fd;
  bool parent_end;
  int access;  // O_RDONLY / O_WRONLY of the child's descriptor, -1 when not asked
};

// The readable flag is seen from the child: true asks for a descriptor the child reads from, as
// for standard input. Flags are queried here, while the conversion result is still alive.
Converted convert(const common::Stdio& s, bool readable) {
  quon::Option<quon::std::sys::fd::unix::FileDesc> ours;
  auto r = common::to_child_stdio(s, readable, &ours);
  EXPECT_TRUE(r.is_ok());
  common::ChildStdio& c = r.value();
  int access = c.fd() >= 0 ? (fcntl(c.fd(), F_GETFL) & O_ACCMODE) : -1;
  // A descriptor made for one child sits open in the parent for a while; without close-on-exec,
  // another program started meanwhile would inherit it.
  if (c.kind() == common::ChildStdio::Kind::Owned) {
    EXPECT_EQ(fcntl(c.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
  return Converted{c.kind(), c.fd(), ours.is_some(), access};
}

}  // namespace

TEST(CommandModel, StreamChoicesBecomeChildDescriptors) {
  using Kind = common::ChildStdio::Kind;
  Converted inherit = convert(common::Stdio::inherit(), true);
  EXPECT_EQ(inherit.kind, Kind::Inherit);
  EXPECT_FALSE(inherit.parent_end);

  Converted null_in = convert(common::Stdio::null(), true), null_out = convert(common::Stdio::null(), false);
  EXPECT_EQ(null_in.kind, Kind::Owned);
  EXPECT_EQ(null_in.access, O_RDONLY);
  EXPECT_EQ(null_out.access, O_WRONLY);

  // The child gets the read end for its input and the write end for its output; the opposite end
  // comes back through the out parameter of to_child_stdio.
  Converted pipe_in = convert(common::Stdio::make_pipe(), true), pipe_out = convert(common::Stdio::make_pipe(), false);
  EXPECT_TRUE(pipe_in.parent_end && pipe_out.parent_end);
  EXPECT_EQ(pipe_in.access, O_RDONLY);
  EXPECT_EQ(pipe_out.access, O_WRONLY);

  // Above 2: passed as it is and kept by the choice.
  int high = fcntl(1, F_DUPFD_CLOEXEC, 40);
  // The minimum of 40 makes fcntl pick a free number from 40 up, clear of the standard three, and
  // that same number must come back.
  common::Stdio explicit_ = common::Stdio::fd(quon::std::sys::fd::unix::FileDesc::from_raw_fd(high));
  Converted e = convert(explicit_, false);
  EXPECT_EQ(e.kind, Kind::Explicit);
  EXPECT_EQ(e.fd, high);

  // 0 to 2, owned or borrowed: a duplicate numbered 3 or above.
  Converted borrowed = convert(common::Stdio::static_fd(1), false);
  // A source numbered 0 to 2 could be overwritten while the child's own 0 to 2 are put in place,
  // hence the copy.
  EXPECT_EQ(borrowed.kind, Kind::Owned);
  EXPECT_GE(borrowed.fd, 3);
  // The block below gives descriptor 0 away to an owner. The copy saved here restores it, and dup2
  // must come after the block, or the owner's end could close the restored descriptor.
  int saved = dup(0);
  {
    common::Stdio zero = common::Stdio::fd(quon::std::sys::fd::unix::FileDesc::from_raw_fd(0));
    Converted z = convert(zero, true);
    EXPECT_EQ(z.kind, Kind::Owned);
    EXPECT_GE(z.fd, 3);
  }
  dup2(saved, 0);
  close(saved);

  // Standard input of an operation that does not want it is "/dev/null"; the outputs take
  // the operation's default.
  common::Command c(bytes("p"));
  auto io = c.setup_io(common::Stdio::Kind::MakePipe, false);
  ASSERT_TRUE(io.is_ok());
  EXPECT_FALSE(io.value().ours.stdin_.is_some());
  EXPECT_TRUE(io.value().ours.stdout_.is_some() && io.value().ours.stderr_.is_some());
  EXPECT_EQ(io.value().theirs.stdin_.kind(), Kind::Owned);
}

// The plain form reads like a shell line: directory, environment changes, program, arguments. The
// alternate form dumps fields and leaves out the unset ones, though create_pidfd is printed even
// when false.
TEST(CommandModel, DebugForms) {
  Command c(os("prog"));
  c.current_dir(quon::std::path::Path::from_os_str(os("/tmp"))).env_remove(os("A")).env(os("B"), os("1"));
  c.arg(os("x")).arg(os("y"));
  EXPECT_EQ(show(quon::std::process::debug_command, &c), R"(cd "/tmp" && env -u A B="1" "prog" "x" "y")");

  Command cleared(os("prog"));
  // A clear turns the prefix into env -i, and the byte that is not UTF-8 is escaped as \xFF. As
  // arg0 differs from the program, the program is shown in brackets ahead of the argument vector.
  cleared.env_clear().env(os("K"), os("v\xff"));
  quon::std::os::unix::process::arg0(cleared, os("zero"));
  cleared.arg(os("a b"));
  EXPECT_EQ(show(quon::std::process::debug_command, &cleared), R"(env -i K="v\xFF" ["prog"] "zero" "a b")");

  Command plain(os("ls"));
  EXPECT_EQ(show(quon::std::process::debug_command, &plain), R"("ls")");
  EXPECT_EQ(show(quon::std::process::debug_command, &plain, true),
            "Command {\n    program: \"ls\",\n    args: [\n        \"ls\",\n    ],\n    create_pidfd: false,\n}");

  Command full(os("p"));
  full.env_clear().env(os("K"), os("v")).current_dir(quon::std::path::Path::from_os_str(os("/d")));
  full.stdout(quon::std::process::Stdio::piped());
  quon::std::os::unix::process::uid(full, 7);
  // Zero is a set value here, so it prints as Some(0) and is not treated as absent.
  quon::std::os::unix::process::process_group(full, 0);
  const quon::u32 gids[] = {1, 2};
  quon::std::os::unix::process::groups(full, Slice<const quon::u32>{gids, 2});
  EXPECT_EQ(show(quon::std::process::debug_command, &full, true),
            "Command {\n"
            "    program: \"p\",\n"
            "    args: [\n        \"p\",\n    ],\n"
            "    env: CommandEnv {\n        clear: true,\n        vars: {\n            \"K\": Some(\n                \"v\",\n            ),\n        },\n    },\n"
            "    cwd: Some(\n        \"/d\",\n    ),\n"
            "    uid: Some(\n        7,\n    ),\n"
            "    groups: Some(\n        [\n            1,\n            2,\n        ],\n    ),\n"
            "    stdout: Some(\n        MakePipe,\n    ),\n"
            "    pgroup: Some(\n        0,\n    ),\n"
            "    create_pidfd: false,\n"
            "}");

  auto args = c.get_args();
  EXPECT_EQ(show(quon::std::process::debug_command_args, &args), R"(["x", "y"])");
  // A removal stays visible in the iterator as a name paired with None, unlike a variable that was
  // never mentioned.
  auto envs = c.get_envs();
  EXPECT_EQ(show(quon::std::process::debug_command_envs, &envs), R"(CommandEnvs { iter: [("A", None), ("B", Some("1"))] })");
  quon::std::process::Stdio s = quon::std::process::Stdio::null();
  EXPECT_EQ(show(quon::std::process::debug_stdio, &s), "Stdio { .. }");
}
