// Reports on fd 1 the argument count the loader's initialiser-array entry recorded (before
// start-up), the id the main thread was given before start-up (as a lock taken by a static
// initialiser would), the main-thread id recorded by start-up, the calling thread's id, an
// id taken afterwards by a second thread, and argv as stored by the library:
//   "loader:<n> pre:<id> main:<id> current:<id> other:<id> argc:<n> argv1:<text>\n"
// The program's `main` hands start-up a vector of its own, four strings long, which start-up
// must store over the one the loader recorded.
#include <pthread.h>

#include <atomic>

#include "program.h"
#include "std/thread/current/id.h"
#include "support/library_symbol.h"

// What start-up recorded is internal state; read it from the library's symbol table.
static long library_argc() {
  return quon_test::library_object<std::atomic<quon::isize>>(
             "_ZN4quon3std3sys4args4unix3imp4ARGCE")
      .load();
}
static const char* library_arg(long i) {
  const quon::u8* const* argv = quon_test::library_object<std::atomic<const quon::u8* const*>>(
                                    "_ZN4quon3std3sys4args4unix3imp4ARGVE")
                                    .load();
  return i < library_argc() ? reinterpret_cast<const char*>(argv[i]) : nullptr;
}
static quon::u64 library_main_thread_id() {
  return quon_test::library_object<std::atomic<quon::u64>>("_ZN4quon3std6thread14MAIN_THREAD_IDE")
      .load();
}

static quon::u64 other_id = 0;

static void* other(void*) {
  other_id = quon::std::thread::current::id::get_or_init().as_u64();
  return nullptr;
}

static quon::i32 body() {
  using namespace quon::std::thread;
  quon::u64 main = library_main_thread_id();
  pthread_t t;
  pthread_create(&t, nullptr, other, nullptr);
  pthread_join(t, nullptr);
  prog::say(1, "main:");
  prog::say_num(1, main);
  prog::say(1, " current:");
  prog::say_num(1, current::id::get_or_init().as_u64());
  prog::say(1, " other:");
  prog::say_num(1, other_id);
  prog::say(1, " argc:");
  prog::say_num(1, library_argc());
  prog::say(1, " argv1:");
  prog::say(1, library_arg(1) ? library_arg(1) : "(null)");
  prog::say(1, "\n");
  return 0;
}

int main(int argc, char** argv) {
  (void)argc;
  prog::say(1, "loader:");
  prog::say_num(1, library_argc());
  prog::say(1, " pre:");
  prog::say_num(1, quon::std::thread::current::id::get_or_init().as_u64());
  prog::say(1, " ");
  static const char* given[] = {argv[0], "given", "to", "start-up", nullptr};
  return quon::support::quon_main(4, const_cast<char**>(given), body,
                                  quon::std::rt::sigpipe::DEFAULT);
}
