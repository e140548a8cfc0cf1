// What happens around a thread's end: thread-local destructors and the current handle.
//   thread   a pthread registers A, B, C on the fallback list (C registers D while it
//            runs) and takes its current handle; each destructor writes its letter, and
//            main then reports how many references the handle has left.
//   main     the main thread registers A, B, C through the C library and returns: they
//            run during exit.
//   panic    a thread-local destructor panics: the process aborts.
//   names    the main thread's and a pthread's handle names.
//   key      the guard key in a process that has created no key before: reports the key
//            kept and the next key the C library hands out ("first free key <n>" instead
//            when key 0 was taken before the program ran).
#include <pthread.h>
#include <string.h>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "program.h"
#include "std/thread/current.h"
#include "support/library_symbol.h"

namespace {

using Register = void(void*, void (*)(void*));
Register* register_fallback = nullptr;
Register* register_native = nullptr;

void letter(void* p) { prog::say(1, static_cast<const char*>(p)); }
void letter_then_register(void* p) {
  letter(p);
  register_fallback(const_cast<char*>("D"), letter);
}
void panics(void*) { quon::core::panicking::panic(quon::Str::lit("destructor failed"), QUON_HERE); }

quon::std::thread::thread::ArcInner* handle = nullptr;

void* thread_body(void*) {
  register_fallback(const_cast<char*>("A"), letter);
  register_fallback(const_cast<char*>("B"), letter);
  register_fallback(const_cast<char*>("C"), letter_then_register);
  quon::std::thread::Thread me = quon::std::thread::current::current();
  handle = me.ptr_;
  quon::std::thread::Thread::acquire(handle);  // main keeps one reference
  return nullptr;
}

void* panicking_thread(void*) {
  register_fallback(nullptr, panics);
  return nullptr;
}

void say_name(const char* who, const quon::std::thread::Thread& t) {
  quon::Option<quon::Str> n = t.name();
  prog::say(1, who);
  if (n.is_none()) {
    prog::say(1, "none\n");
    return;
  }
  (void)!write(1, n->ptr, n->len);
  quon::Option<quon::Str> c = t.cname();
  prog::say(1, (c.is_some() && c->len == n->len + 1 && c->ptr[n->len] == '\0') ? " nul\n" : " ?\n");
}

void* named_thread(void*) {
  say_name("other: ", quon::std::thread::current::current());
  return nullptr;
}

quon::i32 body() {
  register_fallback = quon_test::library_function<Register>(
      "_ZN4quon3std3sys13thread_local_11destructors10linux_like17register_fallbackEPvPFvS5_E");
  register_native = quon_test::library_function<Register>(
      "_ZN4quon3std3sys13thread_local_11destructors10linux_like9register_EPvPFvS5_E");
  const char* mode = prog::arg(1);
  pthread_t t;
  if (strcmp(mode, "thread") == 0) {
    pthread_create(&t, nullptr, thread_body, nullptr);
    pthread_join(t, nullptr);
    prog::say(1, handle->strong.load() == 1 ? "\nhandle released\n" : "\nhandle kept\n");
  } else if (strcmp(mode, "main") == 0) {
    register_native(const_cast<char*>("A"), letter);
    register_native(const_cast<char*>("B"), letter);
    register_native(const_cast<char*>("C"), letter);
  } else if (strcmp(mode, "panic") == 0) {
    pthread_create(&t, nullptr, panicking_thread, nullptr);
    pthread_join(t, nullptr);
    prog::say(1, "survived\n");
  } else if (strcmp(mode, "key") == 0) {
    // Key 0 must still be free (something loaded before the program, a preloaded tool say,
    // may have taken it): the C library hands out the lowest free key, and a deleted one
    // is free again.
    pthread_key_t probe;
    pthread_key_create(&probe, nullptr);
    if (probe != 0) {
      prog::say(1, "first free key ");
      prog::say_num(1, probe);
      prog::say(1, "\n");
      return 0;
    }
    pthread_key_delete(probe);
    register_fallback(const_cast<char*>("A"), letter);
    auto& key = quon_test::library_object<std::atomic<quon::u32>>(
        "_ZN4quon3std3sys13thread_local_5guard3key3KEYE");
    pthread_key_t next;
    pthread_key_create(&next, nullptr);
    prog::say(1, "kept ");
    prog::say_num(1, key.load());
    prog::say(1, ", next ");
    prog::say_num(1, next);
    prog::say(1, "\n");
  } else if (strcmp(mode, "names") == 0) {
    say_name("main: ", quon::std::thread::current::current());
    pthread_create(&t, nullptr, named_thread, nullptr);
    pthread_join(t, nullptr);
  }
  return 0;
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
