// Metadata when `statx` is missing. argv[1] is "hide" (the C library's `statx` entry
// reads as absent, so the library makes the system call itself), "deny" (that, and the
// system call fails with ENOSYS as on a kernel without it) or "show" (nothing changed);
// argv[2] is a file to ask about, argv[3] a directory holding one entry; argv[4] and
// argv[5], when given, a source and destination for `fs::copy`. The program interposes
// `syscall` to count (and, with "deny", refuse) the statx calls and to count the
// copy_file_range calls the library makes itself, and writes "<key>:<value>" lines: what
// each query gave, the calls counted after each step, the library's remembered answer,
// what `created` said, and what the copy did.
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>

#include <atomic>

#include "hide_libc.h"
#include "program.h"
#include "std/fs.h"
#include "support/library_symbol.h"

namespace {

constexpr long STATX_NUMBER = 383;
constexpr long COPY_FILE_RANGE_NUMBER = 377;
bool deny = false;
unsigned long long statx_calls = 0;
unsigned long long copy_calls = 0;

namespace fs = quon::std::fs;

quon::std::path::Path P(const char* s) {
  return quon::std::path::Path(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s), strlen(s)});
}

void line(const char* key, unsigned long long v) {
  prog::say(1, key);
  prog::say(1, ":");
  prog::say_num(1, v);
  prog::say(1, "\n");
}

void text_line(const char* key, quon::Str s) {
  prog::say(1, key);
  prog::say(1, ":");
  if (write(1, s.ptr, s.len) < 0) {
  }
  prog::say(1, "\n");
}

quon::i32 body() {
  hide_libc::enabled = !prog::arg_is(1, "show");
  deny = prog::arg_is(1, "deny");
  const char* file = prog::arg(2);
  const char* dir = prog::arg(3);
  if (file == nullptr || dir == nullptr) return 2;
  auto& state = quon_test::library_object<std::atomic<unsigned char>>("_ZN4quon3std3sys2fs4unix11STATX_STATEE");

  auto m = fs::metadata(P(file));
  line("first_ok", m.is_ok());
  line("first_len", m.is_ok() ? m.value().len() : 0);
  line("calls_after_first", statx_calls);
  line("state", state.load());
  if (m.is_ok()) {
    auto c = m.value().created();
    if (c.is_err()) {
      const quon::std::io::SimpleMessage* sm = c.err().simple_message();
      text_line("created", sm != nullptr ? sm->message : quon::Str::lit("<other error>"));
    } else {
      text_line("created", quon::Str::lit("<time>"));
    }
    auto mod = m.value().modified();
    line("modified_ok", mod.is_ok());
  }

  auto again = fs::metadata(P(file));
  auto link = fs::symlink_metadata(P(file));
  auto missing = fs::metadata(P("/nonexistent/quon/file"));
  line("again_ok", again.is_ok() && link.is_ok());
  line("missing_is_not_found", missing.is_err() && missing.err().kind() == quon::std::io::ErrorKind::NotFound);
  auto f = fs::File::open(P(file));
  line("file_metadata_ok", f.is_ok() && f.value().metadata().is_ok());
  auto rd = fs::read_dir(P(dir));
  bool entry_ok = false;
  if (rd.is_ok()) {
    while (auto e = rd.value().next()) entry_ok = e->is_ok() && e->value().metadata().is_ok();
  }
  line("entry_metadata_ok", entry_ok);
  line("calls_at_end", statx_calls);
  line("hidden", hide_libc::hidden);
  if (const char* from = prog::arg(4)) {
    const char* to = prog::arg(5);
    if (to == nullptr) return 2;
    auto n = fs::copy(P(from), P(to));
    line("copied", n.is_ok() ? n.value() : 999999);
    line("copy_calls", copy_calls);
  }
  return 0;
}

}  // namespace

bool hide_libc::enabled = false;

extern "C" long syscall(long number, ...) {
  using Real = long (*)(long, ...);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "syscall"));
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  if (number == COPY_FILE_RANGE_NUMBER) ++copy_calls;
  if (number == STATX_NUMBER) {
    ++statx_calls;
    if (deny) {
      errno = ENOSYS;
      return -1;
    }
  }
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
