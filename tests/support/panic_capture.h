// Test fixture for panics inside the unit-test process: installs a hook that records what
// it saw instead of printing, and catches panics to compare payload texts.
//
//   PanicCapture cap;   // hook installed until cap goes out of scope
//   ::std::string text = cap.caught_text([] { core::panicking::panic("x"_s, QUON_HERE); });
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/panic.h"
#include "std/panicking.h"

// The names the panic tests use without qualification: `using namespace
// quon::test::panic_names;`.
namespace quon::test::panic_names {
using ::quon::DynRef;
using ::quon::i32;
using ::quon::Location;
using ::quon::operator""_s;
using ::quon::Str;
using ::quon::U128;
using ::quon::u32;
using ::quon::u8;
using ::quon::usize;
using ::quon::VTableHeader;
namespace core = ::quon::core;
namespace alloc = ::quon::alloc;
namespace test = ::quon::test;
}  // namespace quon::test::panic_names

namespace quon::test {

struct HookRecord {
  int calls = 0;
  ::std::string text;
  ::std::string file;
  u32 line = 0;
  u32 col = 0;
  bool can_unwind = false;
  bool force_no_backtrace = false;
};

inline HookRecord* g_record = nullptr;

class PanicCapture {
 public:
  PanicCapture() {
    g_record = &record;
    std::panicking::set_hook(std::panicking::make_hook([](const std::panic::PanicHookInfo* info) {
      HookRecord* r = g_record;
      r->calls++;
      Str t = std::panicking::payload_as_str(info->payload);
      r->text.assign(t.ptr, t.len);
      r->file.assign(info->location->file.ptr, info->location->file.len);
      r->line = info->location->line;
      r->col = info->location->col;
      r->can_unwind = info->can_unwind;
      r->force_no_backtrace = info->force_no_backtrace;
    }));
  }
  ~PanicCapture() {
    (void)std::panicking::take_hook();
    g_record = nullptr;
  }

  // Runs f, which must panic; the caught payload's text ("" and a test failure otherwise).
  template <class F>
  ::std::string caught_text(F&& f) {
    auto r = std::panic::catch_unwind(f);
    if (r.is_ok()) {
      ADD_FAILURE() << "no panic";
      return "";
    }
    Str t = std::panicking::payload_as_str(r.err().get());
    return ::std::string(t.ptr, t.len);
  }

  HookRecord record;
};

template <class F>
void die_on_panic(F&& f) {
  auto r = ::quon::std::panic::catch_unwind(f);
  if (r.is_err()) abort();
}

// A value whose destructor panics with `message` (once: a moved-from one is disarmed), for
// testing owners that drop the program's values.
struct PanicsOnDrop {
  const char* message;
  bool armed = true;
  explicit PanicsOnDrop(const char* m) : message(m) {}
  PanicsOnDrop(PanicsOnDrop&& o) : message(o.message), armed(o.armed) { o.armed = false; }
  ~PanicsOnDrop() noexcept(false) {
    if (armed) ::quon::core::panicking::panic(Str::from_cstr(message), QUON_HERE);
  }
};

}  // namespace quon::test
