#include "std/sys/args/unix.h"

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

using namespace quon::std::sys::args::unix::imp;

// This test binary never passes through start-up: only the initialiser-array entry can
// have stored the arguments.
TEST(Args, InitialiserArrayCapturedTheArguments) {
  quon::isize argc = ARGC.load();
  const quon::u8* const* argv = ARGV.load();
  ASSERT_NE(argv, nullptr);
  ASSERT_GE(argc, 1);
  EXPECT_EQ(argv[argc], nullptr);
  // The kernel's record of this process's argument vector starts with the same bytes.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  if (!f) GTEST_SKIP() << "no /proc/self/cmdline to compare the arguments with";
  std::string cmdline((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string first = cmdline.substr(0, cmdline.find('\0'));
  EXPECT_STREQ(reinterpret_cast<const char*>(argv[0]), first.c_str());
}
