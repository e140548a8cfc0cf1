// The unit-test binary links the library's layer objects beside the C++ runtime. Its own
// frames and GoogleTest's must keep the runtime's personality routine: catch clauses that
// match by type only work with it. (The library's `__gxx_personality_v0` forwarder belongs
// to the shared object alone; linked in here it would take over every frame.)
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] void throw_runtime_error() { throw std::runtime_error("typed"); }

TEST(CxxRuntimeInTestBinary, CatchClausesStillMatchByType) {
  // A copy: the text of what() dies with the exception at the end of its handler.
  std::string caught = "nothing";
  try {
    throw_runtime_error();
  } catch (const std::logic_error&) {
    caught = "logic_error";
  } catch (const std::runtime_error& e) {
    caught = e.what();
  } catch (...) {
    caught = "catch-all";
  }
  EXPECT_STREQ(caught.c_str(), "typed");
}

}  // namespace
