// Happens-before annotations for the i386 race check (scripts/races.sh runs the stress
// tests under valgrind's DRD). DRD sees the ordering of pthread primitives and system
// calls, not the one that release stores and acquire loads give, so every lock, parker
// and one-time cell built from atomics tells it where its release and acquire are. In
// every other build the annotations compile to nothing.
//
// A word that is itself the synchronisation is left out of the check (a release store is
// a plain store to DRD, which would otherwise report it against the locked operations).
//
//   QUON_ATOMIC_WORD(word);                                      // before using it
//   QUON_HAPPENS_BEFORE(&word);  word.store(0, release);        // the releasing side
//   if (word.load(acquire) == DONE) QUON_HAPPENS_AFTER(&word);   // the acquiring side
#pragma once

#ifdef QUON_RACE_ANNOTATIONS
#include <valgrind/drd.h>
#define QUON_HAPPENS_BEFORE(addr) ANNOTATE_HAPPENS_BEFORE(addr)
#define QUON_HAPPENS_AFTER(addr) ANNOTATE_HAPPENS_AFTER(addr)
#define QUON_ATOMIC_WORD(var) DRD_IGNORE_VAR(var)
#else
#define QUON_HAPPENS_BEFORE(addr) ((void)0)
#define QUON_HAPPENS_AFTER(addr) ((void)0)
#define QUON_ATOMIC_WORD(var) ((void)0)
#endif
