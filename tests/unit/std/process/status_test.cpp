/*
 * Checks how raw wait status words are decoded and printed, and how exit codes, errors and
 * collected output build on them. The words are written by hand, so no child is run. A table sends
 * each word through the text forms and queries, then sends the nonzero ones through the error type
 * and back to the raw value.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <utility>

#include "std/os/unix/process.h"
#include "std/process.h"
#include "support/panic_capture.h"

namespace process = ::quon::std::process;
namespace unix_process = ::quon::std::os::unix::process;

namespace {

template <class T>
std::string show(quon_test::FormatFn fn, const T* value) {
  quon_test::RecordingSink sink;
  quon_test::Formatter f(sink.ref(), quon_test::Opts{}.options());
  EXPECT_EQ(fn(value, &f), quon_test::Result::Ok);
  return sink.out;
}

// The length is taken from the string, so NUL and non-text bytes reach the vector unchanged.
quon::alloc::vec::Vec<quon::u8> vec_of(const std::string& s) {
  quon::alloc::vec::Vec<quon::u8> v;
  v.extend_from_slice(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s.data()), s.size()});
  return v;
}

}  // namespace

// The low seven bits hold the ending signal, 0x80 marks a core dump and the next byte is the exit
// code: 0x0089 is 0x80 + 9, signal 9 with a core. A low byte of 0x7f means stopped, with the
// signal above it: 0x137f gives 0x13, which is 19. 0xffff means continued, and 0x00ff fits no
// form, so it is printed raw.
TEST(ExitStatus, TextsAndQueriesOfRawWords) {
  struct Case {
    int raw;
    const char* display;
    int code;     // -1: none
    int signal;   // -1: none
    bool core;
    int stopped;  // -1: none
    bool continued;
  } cases[] = {
      {0x0000, "exit status: 0", 0, -1, false, -1, false},
      {0x0100, "exit status: 1", 1, -1, false, -1, false},
      {0xff00, "exit status: 255", 255, -1, false, -1, false},
      {0x0009, "signal: 9 (SIGKILL)", -1, 9, false, -1, false},
      {0x0089, "signal: 9 (SIGKILL) (core dumped)", -1, 9, true, -1, false},
      {0x0001, "signal: 1 (SIGHUP)", -1, 1, false, -1, false},
      {0x001f, "signal: 31 (SIGSYS)", -1, 31, false, -1, false},
      {0x0022, "signal: 34", -1, 34, false, -1, false},
      {0x137f, "stopped (not terminated) by signal: 19 (SIGSTOP)", -1, -1, false, 19, false},
      {0x287f, "stopped (not terminated) by signal: 40", -1, -1, false, 40, false},
      {0xffff, "continued (WIFCONTINUED)", -1, -1, false, -1, true},
      {0x00ff, "unrecognised wait status: 255 0xff", -1, -1, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    process::ExitStatus s = unix_process::from_raw(c.raw);
    EXPECT_EQ(show(process::display_exit_status, &s), c.display);
    EXPECT_EQ(show(process::debug_exit_status, &s), "ExitStatus(unix_wait_status(" + std::to_string(c.raw) + "))");
    EXPECT_EQ(s.code().is_some() ? *s.code() : -1, c.code);
    EXPECT_EQ(unix_process::signal(s).is_some() ? *unix_process::signal(s) : -1, c.signal);
    EXPECT_EQ(unix_process::core_dumped(s), c.core);
    EXPECT_EQ(unix_process::stopped_signal(s).is_some() ? *unix_process::stopped_signal(s) : -1, c.stopped);
    EXPECT_EQ(unix_process::continued(s), c.continued);
    EXPECT_EQ(unix_process::into_raw(s), c.raw);
    // Success means the whole word is zero, so stopped and continued words fail as well, although
    // they carry no exit code.
    EXPECT_EQ(s.success(), c.raw == 0);
    EXPECT_EQ(s.exit_ok().is_ok(), c.raw == 0);
    // Zero is left out because building an error from it panics, as the next test shows.
    if (c.raw != 0) {
      process::ExitStatusError e = unix_process::exit_status_error_from_raw(c.raw);
      EXPECT_EQ(show(process::display_exit_status_error, &e), std::string("process exited unsuccessfully: ") + c.display);
      EXPECT_EQ(e.code_nonzero().is_some() ? *e.code_nonzero() : -1, c.code);
      EXPECT_EQ(unix_process::into_raw(e.into_status()), c.raw);
    }
  }
}

// The error type keeps the rule that its word is nonzero; a zero panics instead of producing an
// error that means success.
TEST(ExitStatus, ZeroIsNotAnError) {
  quon::test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([] { (void)unix_process::exit_status_error_from_raw(0); }),
            "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error");
}

TEST(ExitStatus, DebugOfCodesErrorsAndOutput) {
  process::ExitCode code{3};
  EXPECT_EQ(show(process::debug_exit_code, &code), "ExitCode(unix_exit_status(3))");
  process::ExitStatusError e = unix_process::exit_status_error_from_raw(0x0100);
  EXPECT_EQ(show(process::debug_exit_status_error, &e), "ExitStatusError(unix_wait_status(256))");
  // Valid UTF-8 output is shown as a quoted string, other bytes as a list of numbers. The explicit
  // length 2 keeps the trailing NUL in the data.
  process::Output out{unix_process::from_raw(0x0100), vec_of("hi\n"), vec_of(std::string("\xff\x00", 2))};
  EXPECT_EQ(show(process::debug_output, &out),
            R"(Output { status: ExitStatus(unix_wait_status(256)), stdout: "hi\n", stderr: [255, 0] })");
  // exit_ok takes the output by move, so it must not be read afterwards. Failure yields an error
  // carrying the code, 0x0100 giving 1; success hands the output back with its buffers.
  auto failed = std::move(out).exit_ok();
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(*failed.err().code(), 1);
  process::Output good{unix_process::from_raw(0), vec_of("x"), vec_of("")};
  auto ok = std::move(good).exit_ok();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().stdout_.len(), 1u);
}
