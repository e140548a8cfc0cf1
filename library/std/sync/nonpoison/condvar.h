// `nonpoison::Condvar`: the condition variable of the non-poisoning mutex. It is the one
// condition variable of the library (std/sync/poison/condvar.h), whose waits take either
// mutex's guard; with this mutex nothing reports poisoning.
//
//   auto g = queue.lock();
//   while (g->empty()) cv.wait(g);
//   ... elsewhere: push, then cv.notify_one();
#pragma once

#include "std/sync/nonpoison/mutex.h"
#include "std/sync/poison/condvar.h"

namespace quon::std::sync::nonpoison::condvar {

using Condvar = poison::condvar::Condvar;

}  // namespace quon::std::sync::nonpoison::condvar
