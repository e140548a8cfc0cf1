// Main panics. argv[1]:
//   "message": a literal-message panic (the hook prints it; exit code 101);
//   "payload": unwinds with a payload whose destructor reports "payload dropped" on fd 1;
//   "bomb":    unwinds with a payload whose destructor panics in turn.
#include "alloc/alloc.h"
#include "core/any.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "program.h"
#include "std/panic.h"

namespace {

using namespace quon;

void noisy_drop(void*) { prog::say(1, "payload dropped\n"); }
void bomb_drop(void*) { core::panicking::panic("payload destructor panicked"_s, QUON_HERE); }

struct Marker {
  int unused;
};

constexpr core::any::AnyVTable NOISY{{&noisy_drop, sizeof(Marker), alignof(Marker)},
                                     [](const void*) { return core::any::type_id_of<Marker>(); }};
constexpr core::any::AnyVTable BOMB{{&bomb_drop, sizeof(Marker), alignof(Marker)},
                                    [](const void*) { return core::any::type_id_of<Marker>(); }};

[[noreturn]] void unwind_with(const core::any::AnyVTable* table) {
  void* p = __quon_alloc(sizeof(Marker), alignof(Marker));
  quon::std::panic::resume_unwind(quon::AnyBox::from_raw({p, table}));
}

i32 body() {
  if (prog::arg_is(1, "payload")) unwind_with(&NOISY);
  if (prog::arg_is(1, "bomb")) unwind_with(&BOMB);
  core::panicking::panic("main failed"_s, QUON_HERE);
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
