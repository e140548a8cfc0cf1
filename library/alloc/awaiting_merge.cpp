// Temporary weak stand-ins for entry points that other layers define (the panic runtime,
// the raw standard-error writer, process abort, the personality routine), so the shared
// object links while those land. Each real definition overrides its stand-in; this file is
// deleted once they are all merged.
#include <stdlib.h>
#include <unistd.h>

#include "core/fmt/formatter.h"
#include "core/fmt/write.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/process.h"
#include "std/sys/stdio/unix.h"

namespace {

using namespace quon;

struct Fd2 {
  core::fmt::Result write_str(Str s) {
    while (s.len != 0) {
      ssize_t n = ::write(2, s.ptr, s.len);
      if (n <= 0) return core::fmt::Result::Err;
      s = s.sub(usize(n), s.len);
    }
    return core::fmt::Result::Ok;
  }
};

[[noreturn]] void die(const core::fmt::Arguments* args, Str text) {
  Fd2 out;
  if (args != nullptr) {
    (void)core::fmt::write(core::fmt::as_write(out), args);
  } else {
    (void)out.write_str(text);
  }
  (void)out.write_str("\n"_s);
  ::abort();
}

}  // namespace

namespace quon::core::panicking {
[[gnu::weak]] void panic(Str message, const Location*) { die(nullptr, message); }
[[gnu::weak]] void panic_fmt(const fmt::Arguments* message, const Location*) {
  die(message, ""_s);
}
[[gnu::weak]] void panic_nounwind_fmt(const fmt::Arguments* message, bool, const Location*) {
  die(message, ""_s);
}
[[gnu::weak]] void panic_bounds_check(usize, usize, const Location*) {
  die(nullptr, "index out of bounds"_s);
}
}  // namespace quon::core::panicking

namespace quon::core::result {
[[gnu::weak]] void unwrap_failed(Str message, DynRef<fmt::FmtVTable>, const Location*) {
  die(nullptr, message);
}
}  // namespace quon::core::result

namespace quon::std::process {
[[gnu::weak]] void abort() { ::abort(); }
}  // namespace quon::std::process

namespace quon::std::sys::stdio::unix {
[[gnu::weak]] bool Stderr::write_fmt(const core::fmt::Arguments* args) {
  Fd2 out;
  return core::fmt::write(core::fmt::as_write(out), args) == core::fmt::Result::Ok;
}
}  // namespace quon::std::sys::stdio::unix

extern "C" [[gnu::weak, gnu::visibility("hidden")]] int __gxx_personality_v0(int, int, quon::u64,
                                                                              void*, void*) {
  return 8;  // continue unwinding: nothing here catches
}
