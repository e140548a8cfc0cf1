#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>
#include <unwind.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "alloc/string.h"
#include "core/any.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/panic/panic_any.h"
#include "std/panicking/begin_panic_payload.h"
#include "std/panicking/panic_count.h"
#include "support/malloc_spy.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
namespace panicking = quon::std::panicking;
namespace panic = quon::std::panic;
using quon::AnyBox;
using panicking::panic_count::GLOBAL_PANIC_COUNT;

namespace {

struct DropCounter {
  int* drops;
  ~DropCounter() { ++*drops; }
};

[[noreturn]] void formatted_panic(u32 code) {
  core::fmt::format_args::Args<"code {} failed"> a{
      core::fmt::format_args::arg(&code, core::fmt::num::display_u32)};
  core::panicking::panic_fmt(a.get(), QUON_HERE);
}

bool holds(const AnyBox& b, core::any::TypeId id) { return b.get().vtable->type_id(b.get().data) == id; }

}  // namespace

TEST(PanicRuntime, LiteralMessageIsCaughtAsStaticStr) {
  test::PanicCapture cap;
  auto r = panic::catch_unwind([] { core::panicking::panic("literal"_s, QUON_HERE); });
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(holds(r.err(), core::any::type_id_of<Str>()));
  EXPECT_TRUE(panicking::payload_as_str(r.err().get()) == "literal"_s);
}

TEST(PanicRuntime, FormattedMessageIsCaughtAsString) {
  test::PanicCapture cap;
  auto r = panic::catch_unwind([] { formatted_panic(42); });
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(holds(r.err(), core::any::type_id_of<alloc::string::String>()));
  EXPECT_TRUE(panicking::payload_as_str(r.err().get()) == "code 42 failed"_s);
  EXPECT_EQ(cap.record.text, "code 42 failed");
}

TEST(PanicRuntime, CountsRiseDuringThePanicAndReturnToZero) {
  test::PanicCapture cap;
  static usize count_in_hook;
  static u32 global_in_hook;
  panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
    count_in_hook = panicking::panic_count::get_count();
    global_in_hook = GLOBAL_PANIC_COUNT.load();
  }));
  auto r = panic::catch_unwind([] { core::panicking::panic("x"_s, QUON_HERE); });
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(count_in_hook, 1u);
  EXPECT_EQ(global_in_hook, 1u);
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
  EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
  EXPECT_FALSE(panicking::panicking());
}

TEST(PanicRuntime, DestructorsBetweenPanicAndCatchRunOnce) {
  test::PanicCapture cap;
  int drops = 0;
  auto r = panic::catch_unwind([&] {
    DropCounter outer{&drops};
    auto inner = [&] {
      DropCounter c{&drops};
      formatted_panic(1);
    };
    inner();
  });
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(drops, 2);
}

TEST(PanicRuntime, ReturnsTheValueWhenNothingPanics) {
  test::PanicCapture cap;
  auto r = panic::catch_unwind([] { return 17; });
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 17);
  EXPECT_EQ(cap.record.calls, 0);
}

TEST(PanicRuntime, ResumeUnwindHandsBackTheSameStringWithoutTheHook) {
  test::PanicCapture cap;
  AnyBox boxed = AnyBox::make(alloc::string::String::from("again"_s),
                                                &core::any::any_vtable_of<alloc::string::String>);
  void* original = boxed.get().data;
  auto r = panic::catch_unwind([&] { panic::resume_unwind(std::move(boxed)); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().get().data, original);
  EXPECT_TRUE(panicking::payload_as_str(r.err().get()) == "again"_s);
  EXPECT_EQ(cap.record.calls, 0);
  EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
}

TEST(PanicRuntime, NonStringPayloadReadsAsBoxDynAny) {
  test::PanicCapture cap;
  auto r = panic::catch_unwind([] { panic::panic_any(i32(-5), QUON_HERE); });
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(holds(r.err(), core::any::type_id_of<i32>()));
  EXPECT_EQ(*static_cast<i32*>(r.err().get().data), -5);
  EXPECT_EQ(cap.record.text, "Box<dyn Any>");
  EXPECT_TRUE(panicking::payload_as_str(r.err().get()) == "Box<dyn Any>"_s);
}

TEST(PanicRuntime, BeginPanicCarriesTheStaticString) {
  test::PanicCapture cap;
  auto r = panic::catch_unwind([] { panicking::EMPTY_PANIC("explicit panic"_s, QUON_HERE); });
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(holds(r.err(), core::any::type_id_of<Str>()));
  EXPECT_EQ(cap.record.text, "explicit panic");
}

namespace {
// Whether a frame of the short-backtrace end marker is on the stack right now.
bool below_short_backtrace_marker() {
  bool found = false;
  _Unwind_Backtrace(
      [](_Unwind_Context* ctx, void* found) {
        Dl_info info;
        void* ip = reinterpret_cast<void*>(_Unwind_GetIP(ctx));
        if (dladdr(ip, &info) != 0 && info.dli_sname != nullptr &&
            strstr(info.dli_sname, "__quon_end_short_backtrace") != nullptr)
          *static_cast<bool*>(found) = true;
        return _URC_NO_REASON;
      },
      &found);
  return found;
}
}  // namespace

// Short backtraces hide the panic machinery above the marker, so every way into the hook
// passes through it.
TEST(PanicRuntime, EveryPanicRunsItsHookBelowTheShortBacktraceMarker) {
  test::PanicCapture cap;
  static bool marked;
  panicking::set_hook(panicking::make_hook(
      [](const panic::PanicHookInfo*) { marked = below_short_backtrace_marker(); }));
  struct Way {
    const char* name;
    void (*raise)();
  } ways[] = {
      {"core panic", [] { core::panicking::panic("a"_s, QUON_HERE); }},
      {"formatted", [] { formatted_panic(2); }},
      {"begin_panic", [] { panicking::begin_panic("b"_s, QUON_HERE); }},
      {"panic_any", [] { panic::panic_any(i32(3), QUON_HERE); }},
  };
  for (const Way& w : ways) {
    marked = false;
    EXPECT_TRUE(panic::catch_unwind(w.raise).is_err()) << w.name;
    EXPECT_TRUE(marked) << w.name;
  }
}

TEST(PanicRuntime, HookInfoDisplayShowsTextOnlyForStrings) {
  test::PanicCapture cap;
  static std::string shown;
  panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo* info) {
    alloc::string::String s;
    core::fmt::format_args::Args<"{}"> a{
        core::fmt::format_args::arg(info, panic::display_panic_hook_info)};
    (void)core::fmt::write(s.as_write(), a.get());
    shown.assign(s.as_str().ptr, s.as_str().len);
  }));
  static const Location loc{"src/app.q"_s, 3, 9};
  (void)panic::catch_unwind([] { core::panicking::panic("boom"_s, &loc); });
  EXPECT_EQ(shown, "panicked at src/app.q:3:9:\nboom");
  (void)panic::catch_unwind([] { panic::panic_any(u8(1), &loc); });
  EXPECT_EQ(shown, "panicked at src/app.q:3:9");
}

TEST(PanicRuntime, SetHookReplacesAndTakeHookReturnsIt) {
  int drops = 0;
  static int calls;
  calls = 0;
  struct Counting {
    DropCounter d;
    void operator()(const panic::PanicHookInfo*) const { ++calls; }
  };
  panicking::set_hook(panicking::make_hook(Counting{DropCounter{&drops}}));
  drops = 0;  // the temporaries moved from above
  (void)panic::catch_unwind([] { core::panicking::panic("a"_s, QUON_HERE); });
  EXPECT_EQ(calls, 1);
  panicking::BoxedHook taken = panicking::take_hook();
  EXPECT_EQ(drops, 0);
  {
    panicking::BoxedHook replaced = std::move(taken);
    test::PanicCapture cap;  // installs a hook; the taken one is not in the slot any more
    (void)panic::catch_unwind([] { core::panicking::panic("b"_s, QUON_HERE); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cap.record.calls, 1);
  }
  EXPECT_EQ(drops, 1);  // the taken hook was destroyed exactly once, by its owner
}

TEST(PanicRuntime, SetHookReplacingDestroysThePreviousHook) {
  int drops = 0;
  struct Quiet {
    DropCounter d;
    void operator()(const panic::PanicHookInfo*) const {}
  };
  panicking::set_hook(panicking::make_hook(Quiet{DropCounter{&drops}}));
  drops = 0;
  panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {}));
  EXPECT_EQ(drops, 1);
  (void)panicking::take_hook();
}

TEST(PanicRuntime, BacktraceStyleIsCachedUntilSet) {
  panic::set_backtrace_style(panic::BacktraceStyle::Full);
  EXPECT_TRUE(*panic::get_backtrace_style() == panic::BacktraceStyle::Full);
  setenv("QUON_BACKTRACE", "0", 1);
  EXPECT_TRUE(*panic::get_backtrace_style() == panic::BacktraceStyle::Full);
  panic::set_backtrace_style(panic::BacktraceStyle::Off);
  EXPECT_TRUE(*panic::get_backtrace_style() == panic::BacktraceStyle::Off);
  unsetenv("QUON_BACKTRACE");
}

TEST(PanicRuntime, AlwaysAbortFlagSkipsTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        test::PanicCapture cap;
        GLOBAL_PANIC_COUNT.fetch_or(panicking::panic_count::ALWAYS_ABORT_FLAG);
        formatted_panic(9);
      },
      "^aborting due to panic at .*runtime_test.cpp:[0-9]+:[0-9]+:\ncode 9 failed\n$");
}

namespace {
usize g_depth_seen[2];
int g_depth_calls;

// Caught inside a destructor that runs while another panic unwinds through it.
struct PanicsWhileUnwinding {
  ~PanicsWhileUnwinding() {
    auto inner = panic::catch_unwind([] { core::panicking::panic("inner"_s, QUON_HERE); });
    EXPECT_TRUE(inner.is_err());
  }
};
}  // namespace

TEST(PanicRuntime, APanicDuringUnwindingNestsAndBothAreCounted) {
  test::PanicCapture cap;
  g_depth_calls = 0;
  panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
    if (g_depth_calls < 2) g_depth_seen[g_depth_calls] = panicking::panic_count::get_count();
    ++g_depth_calls;
  }));
  auto outer = panic::catch_unwind([] {
    PanicsWhileUnwinding d;
    core::panicking::panic("outer"_s, QUON_HERE);
  });
  ASSERT_TRUE(outer.is_err());
  EXPECT_TRUE(panicking::payload_as_str(outer.err().get()) == "outer"_s);
  ASSERT_EQ(g_depth_calls, 2);
  EXPECT_EQ(g_depth_seen[0], 1u);
  EXPECT_EQ(g_depth_seen[1], 2u);  // the default hook prints a full backtrace at this depth
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
  EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
}

namespace {
std::atomic<int> g_hook_calls{0};
std::atomic<int> g_hooks_dropped{0};
struct CountingHook {
  CountingHook() = default;
  CountingHook(CountingHook&& o) : live(o.live) { o.live = false; }
  ~CountingHook() {
    if (live) g_hooks_dropped++;
  }
  void operator()(const panic::PanicHookInfo*) const { g_hook_calls++; }
  bool live = true;
};
}  // namespace

// Panicking threads run the hook under the read side while another thread keeps replacing
// it: every panic runs exactly one hook, and every replaced hook is destroyed once.
TEST(PanicRuntime, HookReplacementRacesWithPanickingThreads) {
  constexpr int THREADS = 4, PANICS = 300, REPLACEMENTS = 200;
  g_hook_calls = 0;
  g_hooks_dropped = 0;
  panicking::set_hook(panicking::make_hook(CountingHook{}));
  std::vector<std::thread> threads;
  std::atomic<int> caught{0};
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < PANICS; ++i) {
        auto r = panic::catch_unwind([] { formatted_panic(3); });
        if (r.is_err()) caught++;
      }
    });
  for (int i = 0; i < REPLACEMENTS; ++i) panicking::set_hook(panicking::make_hook(CountingHook{}));
  for (auto& t : threads) t.join();
  EXPECT_EQ(caught.load(), THREADS * PANICS);
  EXPECT_EQ(g_hook_calls.load(), THREADS * PANICS);
  EXPECT_EQ(g_hooks_dropped.load(), REPLACEMENTS);
  (void)panicking::take_hook();
  EXPECT_EQ(g_hooks_dropped.load(), REPLACEMENTS + 1);
  EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
}

// A hook's destructor is the program's code: when replacing the hook destroys one that
// panics, that panic unwinds out of `set_hook` to the caller like any other.
TEST(PanicRuntime, PanicInReplacedHookDestructorUnwindsToTheCaller) {
  struct PanicsWhenDropped {
    test::PanicsOnDrop drop{"hook dropped"};
    void operator()(const panic::PanicHookInfo*) const {}
  };
  panicking::set_hook(panicking::make_hook(PanicsWhenDropped{}));
  auto r = panic::catch_unwind([] {
    panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {}));
  });
  ASSERT_TRUE(r.is_err());
  Str text = panicking::payload_as_str(r.err().get());
  EXPECT_EQ(::std::string(text.ptr, text.len), "hook dropped");
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
  (void)panicking::take_hook();
}

namespace {
// A hook that re-raises a payload of its own with `resume_unwind`, which runs no hook.
// `caught_inside` says whether the hook catches it again itself or lets it leave the hook
// (then the panic that ran the hook is never raised, and the outer catch gets the re-raised
// payload instead).
bool g_catch_inside;
usize g_count_after_inner_catch;
u32 g_global_after_inner_catch;
// The blocks this thread allocated while `spy` recorded and did not free (counted without
// allocating, since the spy is still recording).
size_t still_allocated(const quon_test::MallocSpy& spy) {
  size_t live = 0;
  for (size_t i = 0; i < spy.count(); ++i) {
    if (spy[i].kind == quon_test::AllocCall::Free || spy[i].result == nullptr) continue;
    bool released = false;
    for (size_t j = i + 1; j < spy.count() && !released; ++j)
      released = (spy[j].kind == quon_test::AllocCall::Free ||
                  spy[j].kind == quon_test::AllocCall::Realloc) && spy[j].ptr == spy[i].result;
    live += !released;
  }
  return live;
}
void reraise_in_hook(const panic::PanicHookInfo*) {
  auto reraise = [] {
    panic::resume_unwind(AnyBox::make(Str("re-raised"_s), &core::any::any_vtable_of<Str>));
  };
  if (!g_catch_inside) reraise();
  EXPECT_TRUE(panic::catch_unwind(reraise).is_err());
  g_count_after_inner_catch = panicking::panic_count::get_count();
  g_global_after_inner_catch = GLOBAL_PANIC_COUNT.load();
}
}  // namespace

// Every count a panic or `resume_unwind` raises is lowered exactly once, by the catch of the
// exception it started or, for a panic whose hook unwound, when the hook is left.
TEST(PanicRuntime, ResumeUnwindInsideTheHookLeavesTheCountsBalanced) {
  struct Case {
    const char* name;
    bool catch_inside;
    const char* caught;  // the payload the outer catch receives
    bool formatted;      // the outer panic's message is formatted (its text is on the heap)
  } cases[] = {
      {"caught inside the hook", true, "outer", false},
      {"leaving the hook", false, "re-raised", false},
      // The formatted text the hook was lent must be freed when the hook unwinds.
      {"formatted, caught inside the hook", true, "outer 7", true},
      {"formatted, leaving the hook", false, "re-raised", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_catch_inside = c.catch_inside;
    g_count_after_inner_catch = 99;
    panicking::set_hook(panicking::make_hook(reraise_in_hook));
    quon_test::MallocSpy spy;
    {
      auto r = c.formatted ? panic::catch_unwind([] {
        u32 n = 7;
        core::fmt::format_args::Args<"outer {}"> m{
            core::fmt::format_args::arg(&n, core::fmt::num::display_u32)};
        core::panicking::panic_fmt(m.get(), QUON_HERE);
      })
                           : panic::catch_unwind([] { core::panicking::panic("outer"_s, QUON_HERE); });
      ASSERT_TRUE(r.is_err());
      Str text = panicking::payload_as_str(r.err().get());
      EXPECT_EQ(::std::string(text.ptr, text.len), c.caught);
      if (c.catch_inside) {
        // Back to the hook's own panic: one on this thread, one in the process.
        EXPECT_EQ(g_count_after_inner_catch, 1u);
        EXPECT_EQ(g_global_after_inner_catch, 1u);
    }
    EXPECT_EQ(panicking::panic_count::get_count(), 0u);
    EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
    EXPECT_FALSE(panicking::panicking());
    // A thread that still counted as panicking would be refused here.
    EXPECT_TRUE(panic::catch_unwind([] { (void)panicking::take_hook(); }).is_ok());
    }
    // With the caught payload gone, so is everything the panic allocated: the exception,
    // the boxes, and a formatted text the hook was lent, whichever way the hook left.
    EXPECT_EQ(still_allocated(spy), 0u);
  }
}
