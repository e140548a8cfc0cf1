// The feature cache as a program that is not position-independent sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/harness.h"

TEST(CpuFeatures, NonPieProgramSeesTheInitialisedCache) {
  // The program really is a fixed-address executable (ELF type EXEC), so the cache it
  // reads is its own copy.
  std::ifstream elf(quon_test::program_path("cpu_features"), std::ios::binary);
  char header[18] = {};
  elf.read(header, sizeof header);
  ASSERT_EQ(header[16], 2) << "cpu_features was linked position-independent";

  quon_test::ChildResult r = quon_test::run({.program = "cpu_features"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.out, m,
      std::regex("copy:1 before:00000000,00000000,00000000 sse2:1 "
                 "after:([0-9a-f]{8},[0-9a-f]{8},[0-9a-f]{8}) returned:([0-9a-f,]{26})\n")))
      << r.out;
  EXPECT_EQ(m[1].str(), m[2].str());
  for (int w = 0; w < 3; ++w) EXPECT_GE(m[1].str()[9 * w], '8') << "word " << w << " marked";
}
