// Backtrace values: the capture policy and its cache, what a capture records and where it
// starts, and the Display and Debug forms.
#include "std/backtrace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>

#include "support/test_sink.h"

using namespace quon;
namespace bt = quon::std::backtrace;

namespace {

template <class T>
::std::string show(core::fmt::FormatFn fn, const T& value, bool alternate = false) {
  quon_test::Opts o;
  o.alternate = alternate;
  return quon_test::format_with(fn, value, o);
}

}  // namespace

// A frame with a name the test can look for; never inlined, never folded.
extern "C" [[gnu::noipa]] void capture_here(bt::Backtrace* out) asm("_ZN4demo7capture17h7777777777777777E");
// The assembler label gives the symbol a mangled name, demo::capture with a hash of sevens, so the
// tests know its exact text in each form: the short one drops the hash and the full one keeps it.
void capture_here(bt::Backtrace* out) {
  *out = bt::Backtrace::force_capture();
  // Leaves something to do after the call, so the call cannot become a jump that takes this
  // function's frame off the stack.
  asm volatile("" ::: "memory");
}

namespace {


void set(const char* key, const ::std::optional<::std::string>& value) {
  if (value) setenv(key, value->c_str(), 1);
  else unsetenv(key);
}

Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), strlen(s)}; }

Vec<u8> vec_of(const char* s) {
  Vec<u8> v;
  v.extend_from_slice(bytes(s));
  return v;
}

}  // namespace

TEST(BacktraceValue, PolicyComesFromTheEnvironmentOnce) {
  // The library's own variable wins whenever it is set, so "0" there beats "1" in the other, which
  // counts only when the first is unset. A value other than "0" turns capture on, even one that is
  // not valid text, such as "\xff". With neither set, capture is off.
  struct Case {
    ::std::optional<::std::string> lib, plain;
    bool enabled;
  } cases[] = {
      {"0", "1", false},       {::std::nullopt, "full", true}, {::std::nullopt, ::std::nullopt, false},
      {"", "0", true},         {"\xff", "1", true},             {::std::nullopt, "0", false},
      {"1", ::std::nullopt, true},
  };
  // The values are copied into strings before the loop, because the pointers from getenv may not
  // survive the later setenv and unsetenv calls.
  const char* lib_was = getenv("QUON_LIB_BACKTRACE");
  const char* plain_was = getenv("QUON_BACKTRACE");
  ::std::optional<::std::string> lib_saved = lib_was ? ::std::optional<::std::string>(lib_was) : ::std::nullopt;
  ::std::optional<::std::string> plain_saved = plain_was ? ::std::optional<::std::string>(plain_was) : ::std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lib.value_or("<unset>") + " / " + c.plain.value_or("<unset>"));
    set("QUON_LIB_BACKTRACE", c.lib);
    set("QUON_BACKTRACE", c.plain);
    // Zero means undecided, so the next enabled() reads the environment just set and stores 1 for
    // off or 2 for on. Without this reset the first case would decide all the others.
    bt::ENABLED.store(0);
    EXPECT_EQ(bt::enabled(), c.enabled);
    EXPECT_EQ(bt::ENABLED.load(), c.enabled ? 2 : 1);
    // Decided once: a change of the environment afterwards does not count.
    set("QUON_LIB_BACKTRACE", c.enabled ? "0" : "1");
    EXPECT_EQ(bt::enabled(), c.enabled);
    EXPECT_EQ(bt::Backtrace::capture().status(),
              c.enabled ? bt::BacktraceStatus::Captured : bt::BacktraceStatus::Disabled);
  }
  set("QUON_LIB_BACKTRACE", lib_saved);
  set("QUON_BACKTRACE", plain_saved);
  // Comes after the variables are restored, so that later tests in this process decide again from
  // the real environment.
  bt::ENABLED.store(0);
}

TEST(BacktraceValue, CaptureStartsAtTheCallerAndResolvesOnFirstUse) {
  bt::Backtrace b = bt::Backtrace::disabled();
  capture_here(&b);
  ASSERT_EQ(b.status(), bt::BacktraceStatus::Captured);
  // The slice points into `b`, which must stay alive while the frames are read.
  Slice<const bt::BacktraceFrame> frames = b.frames();
  ASSERT_GT(frames.len, 1u);
  ASSERT_GT(frames[0].symbols.len(), 0u) << "the test binary's own symbols resolve";
  // One address can carry several symbols when calls were inlined there; the function that holds
  // the code is the last of them.
  const bt::BacktraceSymbol& first = frames[0].symbols[frames[0].symbols.len() - 1];
  ASSERT_TRUE(first.name.is_some());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>((*first.name).as_slice().ptr), (*first.name).len()),
            "_ZN4demo7capture17h7777777777777777E");
  // Resolved once: the same frames again.
  EXPECT_EQ(b.frames().ptr, frames.ptr);

  ::std::string short_text = show(bt::display_backtrace, b);
  EXPECT_EQ(short_text.rfind("   0: demo::capture\n", 0), 0u) << short_text;
  ::std::string full_text = show(bt::display_backtrace, b, true);
  // The capture machinery's own frames, addresses and hashes.
  EXPECT_NE(full_text.find("force_capture"), ::std::string::npos) << full_text;
  EXPECT_NE(full_text.find(" - demo::capture::h7777777777777777\n"), ::std::string::npos) << full_text;
  // The address right-aligned in its 10 columns, whatever its length.
  EXPECT_TRUE(::std::regex_search(full_text, ::std::regex("^   0: {1,7}0x[0-9a-f]{1,8} - "))) << full_text;
  // The text before the address takes 6 characters, so the separator must stand at position 16. An
  // address such as 0x1234 gets 4 spaces of padding to fill the 10 columns.
  EXPECT_EQ(full_text.find(" - ") - ::std::string("   0: ").size(), 10u) << full_text;

  ::std::string debug = show(bt::debug_backtrace, b);
  EXPECT_EQ(debug.rfind("Backtrace [{ fn: \"demo::capture\"", 0), 0u) << debug;
}

TEST(BacktraceValue, DisabledAndUnsupportedForms) {
  bt::Backtrace d = bt::Backtrace::disabled();
  EXPECT_EQ(d.status(), bt::BacktraceStatus::Disabled);
  EXPECT_EQ(d.frames().len, 0u);
  EXPECT_EQ(show(bt::display_backtrace, d), "disabled backtrace");
  EXPECT_EQ(show(bt::debug_backtrace, d), "<disabled>");
}

TEST(BacktraceValue, DebugOfSymbolsAndFrames) {
  // `under` adds a separator unless the directory is the root, which already ends in one: "/w"
  // gives "/w/sub/x.q" and "/" gives "/sub/x.q".
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ::std::string under = ::std::string(cwd) + (cwd[1] == '\0' ? "" : "/") + "sub/x.q";
  bt::BacktraceFrame frame{{0x1234, 0, 0}, Vec<bt::BacktraceSymbol>()};
  // The symbols are filled in by hand, so nothing has to be resolved. The column, 7, does not
  // appear in the Debug text.
  frame.symbols.push(bt::BacktraceSymbol{vec_of("_ZN4demo5inner17h0123456789abcdefE"), vec_of(under.c_str()), 3u, 7u});
  // A missing name prints as <unknown>, while a missing file or line leaves its field out.
  frame.symbols.push(bt::BacktraceSymbol{None, vec_of("src/y.q"), None, None});
  frame.symbols.push(bt::BacktraceSymbol{vec_of("plain"), None, 5u, None});
  struct Case {
    usize index;
    const char* expected;
  } cases[] = {
      {0, "{ fn: \"demo::inner\", file: \"./sub/x.q\", line: 3 }"},
      {1, "{ fn: <unknown>, file: \"src/y.q\" }"},
      {2, "{ fn: \"plain\", line: 5 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(bt::debug_backtrace_symbol, frame.symbols[c.index]), c.expected);
  // A frame prints as the list of its symbols, without its address.
  EXPECT_EQ(show(bt::debug_backtrace_frame, frame),
            ::std::string("[") + cases[0].expected + ", " + cases[1].expected + ", " + cases[2].expected + "]");

  bt::BytesOrWide file = bt::BytesOrWide::from_bytes(bytes(under.c_str()));
  EXPECT_EQ(show(bt::debug_bytes_or_wide, file), "./sub/x.q");
}
