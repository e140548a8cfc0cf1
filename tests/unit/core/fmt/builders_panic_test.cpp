// The panics of the Debug builders: a broken map protocol, and field lists of unequal length.
#include <gtest/gtest.h>

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
namespace fmt = quon::core::fmt;

namespace {

// Accepts and discards all text, so the builders never see a write error that would switch their
// checks off.
struct Sink {
  fmt::Result write_str(Str) { return fmt::Result::Ok; }
};
constexpr fmt::FmtVTable U32_DEBUG{{nullptr, 4, 4}, &fmt::num::debug_u32};
const u32 ONE = 1;
// DebugRef holds a non-const pointer, hence the cast. It points at ONE, which lives as long as the
// program.
const fmt::DebugRef V{const_cast<u32*>(&ONE), &U32_DEBUG};

TEST(DebugMapProtocol, PanicsWithTheMessageAndPlace) {
  quon::test::PanicCapture cap;
  struct Case {
    void (*run)(fmt::Formatter*);
    const char* message;
    // Compared with the recorded panic position, which names the library file checked below and
    // not this test.
    u32 line;
  } cases[] = {
      {[](fmt::Formatter* f) { f->debug_map().key(V)->key(V); },
       "attempted to begin a new map entry without completing the previous one", 985},
      {[](fmt::Formatter* f) { f->debug_map().value(V); },
       "attempted to format a map value before its key", 1061},
      {[](fmt::Formatter* f) { (void)f->debug_map().key(V)->finish_non_exhaustive(); },
       "attempted to finish a map with a partial entry", 1152},
      {[](fmt::Formatter* f) { (void)f->debug_map().key(V)->finish(); },
       "attempted to finish a map with a partial entry", 1201},
  };
  for (const Case& c : cases) {
    // Each case gets its own sink and formatter, so a run cut off by a panic leaves nothing behind
    // for the next.
    Sink sink;
    fmt::Formatter f(fmt::as_write(sink));
    EXPECT_EQ(cap.caught_text([&] { c.run(&f); }), c.message);
    EXPECT_EQ(cap.record.file, "library/core/src/fmt/builders");
    EXPECT_EQ(cap.record.line, c.line);
  }
}

TEST(DebugMapProtocol, NotCheckedOnceFailed) {
  struct Failing {
    // The very first write, the opening brace, already fails.
    fmt::Result write_str(Str) { return fmt::Result::Err; }
  } sink;
  fmt::Formatter f(fmt::as_write(sink));
  fmt::DebugMap m = f.debug_map();
  // Two keys in a row would panic on a working sink. After a failure the calls do nothing, and
  // finish() just returns the error.
  m.key(V)->key(V);
  EXPECT_EQ(m.finish(), fmt::Result::Err);
}

// The left side is the number of names, 2, and the right side the number of values, 1.
TEST(DebugStructFields, UnequalLengthsFailTheEqualityAssertion) {
  quon::test::PanicCapture cap;
  Sink sink;
  fmt::Formatter f(fmt::as_write(sink));
  const Str names[] = {"a"_s, "b"_s};
  EXPECT_EQ(cap.caught_text([&] {
    (void)f.debug_struct_fields_finish("S"_s, quon::Slice<const Str>{names, 2},
                                       quon::Slice<const fmt::DebugRef>{&V, 1});
  }),
            "assertion `left == right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(cap.record.file, "library/core/src/fmt/mod");
  EXPECT_EQ(cap.record.line, 2359u);
}

}  // namespace
