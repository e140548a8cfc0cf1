// The scope's shared count: its overflow refusal, and the Debug form of a `Scope`.
#include "std/thread/scoped.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/fmt/write.h"
#include "support/panic_capture.h"

namespace scoped = quon::std::thread::scoped;

namespace {
// The formatter writes through a sink that collects the pieces in a string; Str carries a pointer
// and a length, so the length is passed along.
std::string render(const scoped::Scope& s) {
  struct Sink {
    std::string out;
    quon::core::fmt::Result write_str(quon::Str t) {
      out.append(t.ptr, t.len);
      return quon::core::fmt::Result::Ok;
    }
  } sink;
  quon::core::fmt::Formatter f(quon::core::fmt::as_write(sink));
  (void)scoped::debug_scope(&s, &f);
  return sink.out;
}
}  // namespace

TEST(ScopeData, CountPastTheSignedMaximumIsRefusedAndUndone) {
  quon::test::PanicCapture cap;
  scoped::Scope s = scoped::Scope::new_();
  constexpr quon::usize SIGNED_MAX = quon::usize(-1) >> 1;
  (*s.data_).num_running_threads = SIGNED_MAX;
  (*s.data_).increment_num_running_threads();  // reaches the top bit: still allowed
  // The count reads SIGNED_MAX + 1 before and after the refused call: a caught panic must not
  // leave a thread counted that was never started, nor set the panicked flag.
  EXPECT_EQ(cap.caught_text([&] { (*s.data_).increment_num_running_threads(); }),
            "too many running threads in thread scope");
  EXPECT_EQ((*s.data_).num_running_threads.load(), SIGNED_MAX + 1);
  EXPECT_FALSE(s.a_thread_panicked());
  (*s.data_).num_running_threads = 0;
}

TEST(ScopeDebug, ShowsCountFlagAndOwner) {
  scoped::scope([](const scoped::Scope& s) {
    std::string text = render(s);
    // The id depends on how many were drawn earlier and the name on whether the running thread is
    // known as main, so the pattern leaves both open.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("Scope \\{ num_running_threads: 0, a_thread_panicked: false, "
                         "main_thread: Thread \\{ id: ThreadId\\([0-9]+\\), name: (None|Some\\(\"main\"\\)), "
                         "\\.\\. \\}, \\.\\. \\}")))
        << text;
  });
}
