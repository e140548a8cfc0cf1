/*
 * Formats TryLockError, borrowing the would-block text from the non-poisoning module so both mutex
 * kinds report contention in the same words.
 */
#include "std/sync/poison.h"

#include "std/sync/nonpoison.h"

namespace quon::std::sync::poison {

namespace {
constexpr Str POISONED = "poisoned lock: a holder panicked while holding it"_s;
}  // namespace

core::fmt::Result display_try_lock_error(const void* e, core::fmt::Formatter* f) {
  if (*static_cast<const TryLockError*>(e) == TryLockError::WouldBlock) {
    return nonpoison::display_would_block(nullptr, f);
  }
  return f->pad(POISONED);
}

// The dots stand in for the guard, which cannot be printed here because the error is a bare enum
// value.
core::fmt::Result debug_try_lock_error(const void* e, core::fmt::Formatter* f) {
  return f->write_str(*static_cast<const TryLockError*>(e) == TryLockError::WouldBlock
                          ? "WouldBlock"_s
                          : "Poisoned(..)"_s);
}

}  // namespace quon::std::sync::poison
