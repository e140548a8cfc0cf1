/*
 * Looks up, sets, removes and lists the C library's environment variables, with one reader-writer
 * lock in front of all of it. Keys and values are first turned into NUL-terminated strings, and
 * the lock is taken only inside the innermost callback, just around the C call. Whatever is
 * returned is copied while the guard still lives, so no result points into the environment itself.
 */
#include "std/sys/env/unix.h"

#include <stdlib.h>
#include <string.h>

#include "std/sys/internal/small_c_string.h"
#include "std/sys/pal/unix/cvt.h"

extern "C" char** environ;

namespace quon::std::sys::env::unix {

using alloc::vec::Vec;
using internal::small_c_string::run_with_cstr;

namespace {
// The process-wide environment lock.
constinit sync::rwlock::futex::RwLock ENV_LOCK;
}  // namespace

// Callers that read `environ` themselves must keep this guard alive until they have finished
// copying.
EnvReadGuard env_read_lock() { return EnvReadGuard{ENV_LOCK}; }

namespace {

Vec<u8> copy_of(const char* s, usize n) {
  Vec<u8> v = Vec<u8>::with_capacity(n);
  v.extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(s), n});
  return v;
}

}  // namespace

void inspect_var(const char* key, void (*inspect)(void* ctx, const char* value), void* ctx) {
  EnvReadGuard guard = env_read_lock();
  inspect(ctx, ::getenv(key));
}

Option<Vec<u8>> getenv(Slice<const u8> key) {
  // The callback returns only Ok, set or unset, so an error in r can come only from converting the
  // key.
  io::Result<Option<Vec<u8>>> r = run_with_cstr(key, [](const char* k) -> io::Result<Option<Vec<u8>>> {
    EnvReadGuard guard = env_read_lock();
    const char* v = ::getenv(k);
    if (v == nullptr) return Ok(Option<Vec<u8>>(None));
    return Ok(Option<Vec<u8>>(copy_of(v, ::strlen(v))));
  });
  // A key with a NUL inside cannot be set: not an error, just absent.
  if (r.is_err()) return None;
  return ::std::move(r.value());
}

io::Result<Unit> setenv(Slice<const u8> key, Slice<const u8> value) {
  return run_with_cstr(key, [&](const char* k) {
    return run_with_cstr(value, [&](const char* v) -> io::Result<Unit> {
      sync::rwlock::futex::RwLock::WriteGuard guard{ENV_LOCK};
      // The 1 replaces an existing value. The error is built before the guard is destroyed, so
      // unlocking cannot disturb errno first.
      if (::setenv(k, v, 1) != 0) return Err(io::Error::last_os_error());
      return Ok(Unit{});
    });
  });
}

io::Result<Unit> unsetenv(Slice<const u8> key) {
  return run_with_cstr(key, [](const char* k) -> io::Result<Unit> {
    sync::rwlock::futex::RwLock::WriteGuard guard{ENV_LOCK};
    if (::unsetenv(k) != 0) return Err(io::Error::last_os_error());
    return Ok(Unit{});
  });
}

bool split_entry(Slice<const u8> entry, Slice<const u8>* key, Slice<const u8>* value) {
  if (entry.len == 0) return false;
  // The search skips the first byte: "=A=b" gives key "=A" and value "b", "A=" gives an empty
  // value, and "=" alone is skipped.
  const void* eq = entry.len > 1 ? ::memchr(entry.ptr + 1, '=', entry.len - 1) : nullptr;
  if (eq == nullptr) return false;
  usize at = usize(static_cast<const u8*>(eq) - entry.ptr);
  *key = entry.sub(0, at);
  *value = entry.sub(at + 1, entry.len);
  return true;
}

Vec<EnvEntry> env() {
  Vec<EnvEntry> out;
  EnvReadGuard guard = env_read_lock();
  // The array pointer is read under the lock too, since a `setenv` may move the array.
  char** e = environ;
  if (e == nullptr) return out;
  for (; *e != nullptr; ++e) {
    Slice<const u8> entry{reinterpret_cast<const u8*>(*e), ::strlen(*e)};
    Slice<const u8> k, v;
    if (!split_entry(entry, &k, &v)) continue;
    out.push(EnvEntry{copy_of(reinterpret_cast<const char*>(k.ptr), k.len),
                      copy_of(reinterpret_cast<const char*>(v.ptr), v.len)});
  }
  return out;
}

}  // namespace quon::std::sys::env::unix
