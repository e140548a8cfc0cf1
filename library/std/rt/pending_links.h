// Entry points that other parts of the library provide and that this build may not contain
// yet: the panic entry points and the allocator. They are bound weakly here so that the
// runtime frame links on its own; each user checks for presence and falls back to the
// plainest behaviour that is still safe (abort, or leak). Once those parts are linked in,
// the checks are always true and this file goes.
//
//   if (pending::have_panic()) core::panicking::panic(msg, &at); else abort_internal();
#pragma once

#include "alloc/alloc.h"
#include "core/panicking.h"

namespace quon::core::panicking {
[[gnu::weak]] void panic(Str message, const Location* location);
[[gnu::weak]] void panic_nounwind(Str message);
}  // namespace quon::core::panicking

extern "C" [[gnu::weak]] void __quon_dealloc(void* ptr, quon::usize size, quon::usize align);

namespace quon::std::rt::pending {

inline bool have_panic() { return &core::panicking::panic != nullptr; }
inline bool have_panic_nounwind() { return &core::panicking::panic_nounwind != nullptr; }
inline bool have_dealloc() { return &__quon_dealloc != nullptr; }

}  // namespace quon::std::rt::pending
