// The process environment under one reader-writer lock: lookups, the snapshot of every
// variable, setting and removing. Copies are taken while the read side is held, because
// another thread's `setenv` may free the string a lookup found. Process spawning holds the
// read side too while it copies the environment for the child. Foreign code that calls the
// C library's environment functions directly is not covered by the lock.
//
// `inspect_var` hands the raw bytes (or null when unset) to a callback under the read side
// and copies nothing, so the panic runtime can use it to decide the backtrace style without
// allocating; the pointer is valid only during the callback.
//
//   Option<Vec<u8>> home = getenv(bytes_of("HOME"));
//   io::Result<Unit> r = setenv(key, value);
//   { EnvReadGuard g = env_read_lock();  ... read `environ` ... }
#pragma once

#include "alloc/vec.h"
#include "core/export.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/sync/rwlock/futex.h"

namespace quon::std::sys::env::unix {

using EnvReadGuard = sync::rwlock::futex::RwLock::ReadGuard;
// The read side of the process-wide environment lock, held until the guard goes out of
// scope. Out of line: the lock itself is the library's alone.
EnvReadGuard env_read_lock();

void inspect_var(const char* key, void (*inspect)(void* ctx, const char* value), void* ctx);

// A copy of the variable's bytes, or None when unset (a key containing a NUL is never set).
Option<::quon::alloc::vec::Vec<u8>> getenv(Slice<const u8> key);

// setenv(key, value, overwrite) and unsetenv, under the write side. A NUL in either is the
// fixed InvalidInput error; a C-library failure the errno error. Called by the inline
// set/remove wrappers of programs.
QUON_EXPORT std::io::Result<Unit> setenv(Slice<const u8> key, Slice<const u8> value);
QUON_EXPORT std::io::Result<Unit> unsetenv(Slice<const u8> key);

struct EnvEntry {
  ::quon::alloc::vec::Vec<u8> key;
  ::quon::alloc::vec::Vec<u8> value;
};

// Every variable, in the order of the C library's array: an entry splits at the first '='
// from its second byte on (so a name may begin with '='); empty entries and entries without
// such an '=' are skipped.
::quon::alloc::vec::Vec<EnvEntry> env();

// The splitting rule of `env`, on one entry's bytes: true with the key and value ranges, or
// false when the entry is skipped. Outside input, so it has a fuzz target.
bool split_entry(Slice<const u8> entry, Slice<const u8>* key, Slice<const u8>* value);

}  // namespace quon::std::sys::env::unix
