#include "std/sys/thread_local/guard/key.h"

#include <pthread.h>

#include "std/sys/pal/unix/fatal.h"
#include "std/sys/pal/unix/symver.h"
#include "std/sys/sync/annotate.h"
#include "std/sys/thread_local/destructors/linux_like.h"

// Thread-specific keys as glibc has had them since the start (they moved into libc in 2.34).
QUON_GLIBC_SYMBOL_VERSION(pthread_key_create, "GLIBC_2.0");
QUON_GLIBC_SYMBOL_VERSION(pthread_key_delete, "GLIBC_2.0");
QUON_GLIBC_SYMBOL_VERSION(pthread_setspecific, "GLIBC_2.0");

namespace quon::std::sys::thread_local_::guard::key {

constinit ::std::atomic<u32> KEY{0};

namespace {

constinit ::std::atomic<ExitHook> EXIT_HOOK{nullptr};

static_assert(sizeof(pthread_key_t) == sizeof(u32));

u32 create() {
  pthread_key_t k;
  if (::pthread_key_create(&k, run) != 0) QUON_RTABORT("out of TLS keys");
  return u32(k);
}

u32 lazy_init() {
  u32 key = create();
  if (key == 0) {
    // 0 means "no key" in the static word: keep a second key instead. Creating it before
    // deleting key 0 makes sure the second is not 0 again.
    u32 second = create();
    ::pthread_key_delete(pthread_key_t(key));
    key = second;
    if (key == 0) QUON_RTABORT("assertion failed: key as usize != KEY_SENTVAL");
  }
  u32 expected = 0;
  if (KEY.compare_exchange_strong(expected, key, ::std::memory_order_release,
                                  ::std::memory_order_acquire))
    return key;
  ::pthread_key_delete(pthread_key_t(key));  // another thread published first
  return expected;
}

}  // namespace

// Every thread's first handle stores the same hook: the word orders nothing.
void set_exit_hook(ExitHook hook) {
  QUON_ATOMIC_WORD(EXIT_HOOK);
  EXIT_HOOK.store(hook, ::std::memory_order_relaxed);
}

void enable() {
  u32 key = KEY.load(::std::memory_order_acquire);
  if (key == 0) key = lazy_init();
  ::pthread_setspecific(pthread_key_t(key), reinterpret_cast<void*>(1));
}

void run(void*) {
  destructors::linux_like::run_fallback_list();
  ExitHook hook = EXIT_HOOK.load(::std::memory_order_relaxed);
  if (hook != nullptr) hook();
}

}  // namespace quon::std::sys::thread_local_::guard::key
