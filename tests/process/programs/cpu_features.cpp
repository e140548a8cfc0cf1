// Built as a program that is not position-independent, as compiled code may be: its reads
// of the exported feature cache are absolute, so the loader gives the program its own copy
// of the cache words (a copy relocation) and the library must store into that copy.
// Reports on fd 1, with the words in hexadecimal:
//   "copy:<1 when the cache lies in the executable> before:<w0>,<w1>,<w2> sse2:<0|1>
//    after:<w0>,<w1>,<w2> returned:<w0>,<w1>,<w2>\n" (one line)
// where "returned" are the words made from the set detection returned.
#include "program.h"
#include "std_detect/detect/cache.h"

extern "C" char __executable_start[];
extern "C" char _end[];

namespace cache = quon::std_detect::detect::cache;

static void say_hex(quon::u32 v) {
  char buf[9];
  for (int i = 7; i >= 0; --i, v >>= 4) buf[i] = "0123456789abcdef"[v & 15];
  buf[8] = 0;
  prog::say(1, buf);
}

static void say_words(const char* label, const quon::u32 (&w)[3]) {
  prog::say(1, label);
  for (int i = 0; i < 3; ++i) {
    if (i != 0) prog::say(1, ",");
    say_hex(w[i]);
  }
}

static quon::i32 body() {
  const char* at = reinterpret_cast<const char*>(&cache::CACHE[0]);
  prog::say(1, at >= __executable_start && at < _end ? "copy:1" : "copy:0");
  quon::u32 before[3], after[3], returned[3];
  for (int i = 0; i < 3; ++i) before[i] = cache::CACHE[i].load(std::memory_order_relaxed);
  say_words(" before:", before);
  bool sse2 = cache::test(quon::std_detect::detect::arch::x86::Feature::sse2);
  prog::say(1, sse2 ? " sse2:1" : " sse2:0");
  for (int i = 0; i < 3; ++i) after[i] = cache::CACHE[i].load(std::memory_order_relaxed);
  say_words(" after:", after);
  cache::cache_words(cache::detect_and_initialize(), returned);
  say_words(" returned:", returned);
  prog::say(1, "\n");
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
