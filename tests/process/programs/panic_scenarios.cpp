// Panic scenarios selected by argv[1]. Before panicking, the program writes its kernel
// thread id to fd 1 as "tid:<n>\n" (the thread that panics), so the test can predict the
// default hook's output byte for byte. Panics report the fixed location src/main.q:4:5.
//   literal      panic "boom" on main, uncaught
//   twice        two caught panics: the note appears after the first only; exit 0
//   style        prints "style:<Short|Full|Off>" for the environment's QUON_BACKTRACE, then
//                panics once, caught; exit 0
//   long         a formatted message of 600 bytes, caught; exit 0
//   thread       a caught panic on a second (unnamed) thread; exit 0
//   always_abort the always-abort flag set, then a panic
//   nounwind     a non-unwinding panic "halt"
//   hook_panics  a hook that writes "hook call\n" and panics "in hook"
//   hook_sets    a hook that calls set_hook
//   take_default take_hook with none set, then the taken hook called by hand; exit 0
//   uncaught_thread  a panic on a second thread with no catch frame above it
//   hook_unwinds a hook that leaves by `resume_unwind`, caught outside; then take_hook on
//                this thread and on a second one, then a second panic "after" with the
//                default hook; writes "caught:<payload>\n", "taken\n" per take_hook; exit 0
//   hook_recovers_then_panics  a hook that catches its own `resume_unwind`, then panics
//                "in hook": still a panic inside the hook
#include <pthread.h>
#include <sys/syscall.h>

#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/panicking.h"
#include "program.h"
#include "std/panic.h"
#include "std/panicking.h"
#include "std/panicking/panic_count.h"
#include "alloc/boxed.h"
#include "std/thread/current.h"
#include "std/thread/current/id.h"

namespace {

using quon::Location;
using quon::Str;
using quon::operator""_s;
namespace panicking = quon::std::panicking;
namespace panic = quon::std::panic;
namespace core = quon::core;

const Location LOC{"src/main.q"_s, 4, 5};
const Location HOOK_LOC{"src/hook.q"_s, 7, 1};

void say_tid() {
  prog::say(1, "tid:");
  prog::say_num(1, (unsigned long long)syscall(SYS_gettid));
  prog::say(1, "\n");
}

[[noreturn]] void boom(Str text) {
  core::panicking::panic(text, &LOC);
}

void caught(Str text) {
  auto r = panic::catch_unwind([&] { boom(text); });
  if (!r.is_err()) prog::say(1, "not caught\n");
}

void* thread_body(void*) {
  say_tid();
  caught("on a thread"_s);
  return nullptr;
}

void* take_hook_body(void*) {
  (void)panicking::take_hook();
  prog::say(1, "taken\n");
  return nullptr;
}

[[noreturn]] void reraise(Str text) {
  panic::resume_unwind(quon::AnyBox::make(Str(text), &core::any::any_vtable_of<Str>));
}

// A thread whose handle carries a name, as spawning installs it.
void* named_body(void*) {
  quon::std::thread::ThreadId id = quon::std::thread::current::id::get_or_init();
  (void)quon::std::thread::current::set_current(
      quon::std::thread::Thread::new_(id, quon::Str::lit("worker-7")));
  say_tid();
  caught("named"_s);
  return nullptr;
}

void* uncaught_body(void*) {
  say_tid();
  boom("nowhere to go"_s);
}

quon::i32 body() {
  if (prog::arg_is(1, "literal")) {
    say_tid();
    boom("boom"_s);
  }
  if (prog::arg_is(1, "twice")) {
    say_tid();
    caught("first"_s);
    caught("second"_s);
    return 0;
  }
  if (prog::arg_is(1, "style")) {
    quon::Option<panic::BacktraceStyle> s = panic::get_backtrace_style();
    const char* names[] = {"Short", "Full", "Off"};
    prog::say(1, "style:");
    prog::say(1, s.is_some() ? names[int(*s)] : "none");
    prog::say(1, "\n");
    say_tid();
    caught("styled"_s);
    return 0;
  }
  if (prog::arg_is(1, "long")) {
    static char text[601];
    for (int i = 0; i < 600; ++i) text[i] = char('a' + i % 26);
    Str s{text, 600};
    core::fmt::format_args::Args<"long: {}"> a{
        core::fmt::format_args::arg(&s, core::fmt::display_str)};
    say_tid();
    auto r = panic::catch_unwind([&] { core::panicking::panic_fmt(a.get(), &LOC); });
    return r.is_err() ? 0 : 1;
  }
  if (prog::arg_is(1, "thread")) {
    pthread_t t;
    pthread_create(&t, nullptr, thread_body, nullptr);
    pthread_join(t, nullptr);
    return 0;
  }
  if (prog::arg_is(1, "named_thread")) {
    pthread_t t;
    pthread_create(&t, nullptr, named_body, nullptr);
    pthread_join(t, nullptr);
    return 0;
  }
  if (prog::arg_is(1, "uncaught_thread")) {
    pthread_t t;
    pthread_create(&t, nullptr, uncaught_body, nullptr);
    pthread_join(t, nullptr);
    return 0;
  }
  if (prog::arg_is(1, "always_abort")) {
    panicking::panic_count::GLOBAL_PANIC_COUNT.fetch_or(panicking::panic_count::ALWAYS_ABORT_FLAG);
    boom("doomed"_s);
  }
  if (prog::arg_is(1, "nounwind")) {
    say_tid();
    core::fmt::format_args::Args<"halt"> a;
    core::panicking::panic_nounwind_fmt(a.get(), false, &LOC);
  }
  if (prog::arg_is(1, "hook_panics")) {
    panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
      prog::say(2, "hook call\n");
      core::panicking::panic("in hook"_s, &HOOK_LOC);
    }));
    boom("outer"_s);
  }
  if (prog::arg_is(1, "hook_sets")) {
    panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
      panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {}));
    }));
    boom("outer"_s);
  }
  if (prog::arg_is(1, "take_default")) {
    say_tid();
    panicking::BoxedHook h = panicking::take_hook();
    Str payload = "by hand"_s;
    panic::PanicHookInfo info{
        quon::core::any::AnyRef{&payload, &quon::core::any::any_vtable_of<Str>}, &LOC, true, false};
    h.vtable()->call(h.data(), &info);
    return 0;
  }
  if (prog::arg_is(1, "hook_unwinds")) {
    panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
      reraise("from the hook"_s);
    }));
    auto r = panic::catch_unwind([] { boom("first"_s); });
    if (r.is_err()) {
      Str text = panicking::payload_as_str(r.err().get());
      prog::say(1, "caught:");
      if (write(1, text.ptr, text.len) < 0) return 1;
      prog::say(1, "\n");
    }
    take_hook_body(nullptr);
    pthread_t t;
    pthread_create(&t, nullptr, take_hook_body, nullptr);
    pthread_join(t, nullptr);
    say_tid();
    caught("after"_s);
    return 0;
  }
  if (prog::arg_is(1, "hook_recovers_then_panics")) {
    panicking::set_hook(panicking::make_hook([](const panic::PanicHookInfo*) {
      (void)panic::catch_unwind([] { reraise("inner"_s); });
      core::panicking::panic("in hook"_s, &HOOK_LOC);
    }));
    boom("outer"_s);
  }
  prog::say(2, "unknown scenario\n");
  return 2;
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
