// Optional C-library entries seen from outside: with the lookup forced to fail, the
// library still answers through its fallback (the kernel thread id of the panic report
// comes from the raw system call).
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

using quon_test::ChildResult;

namespace {

// The number after "<key>:" on its own line of `text`, or "?".
std::string field(const std::string& text, const std::string& key) {
  size_t at = text.find(key + ":");
  if (at == std::string::npos) return "?";
  size_t end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

}  // namespace

TEST(OptionalEntry, AFailedLookupFallsBackToTheSystemCall) {
  struct Case {
    const char* mode;
    bool hidden;
  } cases[] = {{"hide", true}, {"show", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult r = quon_test::run({.program = "optional_entry",
                                    .args = {c.mode},
                                    .env = {{"QUON_BACKTRACE", "0"}}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    // The lookup did run against the hidden C library (or, shown, found it).
    EXPECT_EQ(field(r.out, "hidden") != "0", c.hidden) << r.out;
    std::string tid = field(r.out, "tid");
    EXPECT_EQ(r.err.substr(0, r.err.find(" panicked")), "\nthread 'main' (" + tid + ")");
  }
}
