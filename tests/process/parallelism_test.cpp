// `available_parallelism` through the shared object with the affinity query and the online
// count interposed: each fallback and each error, whatever this machine reports.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/harness.h"

namespace {

// One parsed line of the child's output. On an error line value and quota are 0, so check ok
// before using them.
struct Report {
  bool ok;
  unsigned long value, quota;
  std::string error;  // "<kind> <code> <Display>"
  bool online_asked;
};

// The whole output must match one of the two forms, so extra text fails the test. Fatal assertions
// need a void function; here a mismatch records a failure and returns a zeroed Report whose ok is
// false.
Report run(const std::string& affinity, const std::string& online) {
  quon_test::ChildResult r = quon_test::run({.program = "parallelism", .args = {affinity, online}});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << "\n" << r.err;
  std::smatch m;
  Report rep{};
  if (std::regex_match(r.out, m, std::regex("ok ([0-9]+) quota ([0-9]+) online-asked ([01])\n"))) {
    rep = {true, std::stoul(m[1]), std::stoul(m[2]), "", m[3] == "1"};
  } else if (std::regex_match(r.out, m, std::regex("err (.*) online-asked ([01])\n"))) {
    rep = {false, 0, 0, m[1], m[2] == "1"};
  } else {
    ADD_FAILURE() << "unexpected report: " << r.out;
  }
  return rep;
}

// The expected value after the quota's cap, with a quota of 0 counted as 1: capped(3, 2) is 2 and
// capped(3, 0) is 1.
unsigned long capped(unsigned long n, unsigned long quota) {
  if (quota == 0) quota = 1;
  return n < quota ? n : quota;
}

TEST(ParallelismFallback, FallsBackToTheOnlineCount) {
  struct Case {
    const char* affinity;
    const char* online;
    unsigned long count;  // before the quota's cap
    bool online_asked;
  } cases[] = {
      {"one", "5", 1, false},  // a non-empty set answers; the online count is not asked
      {"fail", "3", 3, true},
      {"empty", "2", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.affinity) + " " + c.online);
    Report r = run(c.affinity, c.online);
    ASSERT_TRUE(r.ok) << r.error;
    // The quota is the one the child reported, so the expectation holds whatever CPU limit the
    // machine sets.
    EXPECT_EQ(r.value, capped(c.count, r.quota));
    EXPECT_EQ(r.online_asked, c.online_asked);
  }
}

TEST(ParallelismFallback, OnlineCountErrors) {
  Report zero = run("fail", "0");
  EXPECT_FALSE(zero.ok);
  EXPECT_EQ(zero.error, "entity not found 0 the number of hardware threads is not known for the target platform");
  Report failed = run("empty", "fail");
  EXPECT_FALSE(failed.ok);
  // rfind from position 0 is a prefix test; the system's wording after the code is left open.
  EXPECT_EQ(failed.error.rfind("invalid input parameter 22 ", 0), 0u) << failed.error;
  EXPECT_NE(failed.error.find("(os error 22)"), std::string::npos) << failed.error;
}

TEST(ParallelismFallback, RealCountsGiveAtLeastOne) {
  Report r = run("real", "real");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.value, 1u);
  // The real count varies by machine, so only its bounds are checked.
  EXPECT_LE(r.value, r.quota == 0 ? 1 : r.quota);
}

}  // namespace
