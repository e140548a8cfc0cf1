/*
 * Checks that the guard turns a callable's outcome into a result: the returned value when it
 * finishes, success without a value for a void callable, and the owned panic payload when it
 * unwinds.
 */
#include "std/rt/guard.h"

#include <gtest/gtest.h>

#include "support/panic_capture.h"
#include "alloc/boxed.h"
#include "core/panicking.h"
#include "std/panicking.h"

using quon::operator""_s;
using quon::Str;
namespace rt = quon::std::rt;

TEST(RtGuard, GivesTheResultOrTheOwnedPayload) {
  auto ok = rt::guard::run([] { return 41 + 1; });
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value(), 42);

  int ran = 0;
  auto unit = rt::guard::run([&] { ++ran; });
  EXPECT_TRUE(unit.is_ok());
  EXPECT_EQ(ran, 1);

  quon::test::PanicCapture cap;
  // The return type is spelled out because the body never returns; it would otherwise be deduced
  // as void.
  auto failed = rt::guard::run([]() -> int {
    quon::core::panicking::panic("step failed"_s, QUON_HERE);
  });
  ASSERT_TRUE(failed.is_err());
  Str text = quon::std::panicking::payload_as_str(failed.err().get());
  EXPECT_EQ(std::string(text.ptr, text.len), "step failed");
  EXPECT_EQ(cap.record.calls, 1);  // the hook ran before unwinding reached the guard
}
