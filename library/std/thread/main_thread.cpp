/*
 * Defines the atomic, constant-initialised so that early reads find 0.
 */
#include "std/thread/main_thread.h"

namespace quon::std::thread {

constinit ::std::atomic<u64> MAIN_THREAD_ID{0};

}  // namespace quon::std::thread
