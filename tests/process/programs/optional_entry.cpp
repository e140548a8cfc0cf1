// Optional C-library entries when their lookup fails. The program defines
// `dl_iterate_phdr` itself, which the library's lookup then reaches instead of the C
// library's: it forwards every object but, with argv[1] "hide", the C library, so every
// optional entry reads as absent. The program writes its kernel thread id ("tid:<n>\n"),
// panics once (caught; the default hook reports the thread id the library found), then
// writes how many times the C library was hidden ("hidden:<n>\n"). Panics report
// src/main.q:4:5 with the message "probe".
#include <dlfcn.h>
#include <link.h>
#include <string.h>
#include <sys/syscall.h>

#include "core/panicking.h"
#include "program.h"
#include "std/panic.h"

namespace {

using quon::operator""_s;

const quon::Location LOC{"src/main.q"_s, 4, 5};

bool g_hide = false;
unsigned long long g_hidden = 0;

struct Forward {
  int (*callback)(dl_phdr_info*, size_t, void*);
  void* data;
};

int forward_unless_hidden(dl_phdr_info* info, size_t size, void* data) {
  auto* f = static_cast<Forward*>(data);
  const char* slash = info->dlpi_name != nullptr ? strrchr(info->dlpi_name, '/') : nullptr;
  if (g_hide && slash != nullptr && strcmp(slash, "/libc.so.6") == 0) {
    ++g_hidden;
    return 0;
  }
  return f->callback(info, size, f->data);
}

quon::i32 body() {
  g_hide = prog::arg_is(1, "hide");
  prog::say(1, "tid:");
  prog::say_num(1, (unsigned long long)syscall(SYS_gettid));
  prog::say(1, "\n");
  auto r = quon::std::panic::catch_unwind([] { quon::core::panicking::panic("probe"_s, &LOC); });
  prog::say(1, "hidden:");
  prog::say_num(1, g_hidden);
  prog::say(1, "\n");
  return r.is_err() ? 0 : 1;
}

}  // namespace

extern "C" int dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data) {
  using Iterate = int (*)(int (*)(dl_phdr_info*, size_t, void*), void*);
  static Iterate next = reinterpret_cast<Iterate>(dlsym(RTLD_NEXT, "dl_iterate_phdr"));
  Forward f{callback, data};
  return next(forward_unless_hidden, &f);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
