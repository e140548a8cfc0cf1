// Optional C-library entry points: functions that newer glibc versions have and older ones
// lack (`gettid`, `statx`, `copy_file_range`, `__clock_gettime64`, the `pidfd_*` family).
//
// Binding one at link time would record a version need that the loader checks before the
// library runs, so a glibc without that version would refuse to load the library at all.
// Instead each entry is looked up once, at run time, by name and exact symbol version in
// the C library that is loaded (through `dl_iterate_phdr`, which every supported glibc
// has): the object records no need for the entry's version, and an absent entry is a null
// pointer that the caller replaces by the raw system call or the older entry.
//
// A `Weak<Fn>` is a `constinit` static naming one entry; `get()` looks it up on first use
// and remembers the answer (a relaxed atomic word: threads that race look up the same
// answer). The wrapper that owns the entry keeps the fallback beside it:
//
//   constinit weak::Weak<pid_t()> GETTID{"gettid", "GLIBC_2.30"};
//   if (auto* gettid = GETTID.get()) return gettid();
//   return syscall(SYS_gettid);
//
// An entry that glibc keeps in different objects depending on its version (the thread
// library's private entries lived in libpthread before 2.34 and in libc after) is looked up
// in every loaded object, in load order, the first definition winning, as the loader's
// default search scope would find it: `Scope::Global`.
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::weak {

// The address of the function `name` defined at exactly symbol version `version` in the
// loaded C library (indirect functions are resolved), or null when it has none. Both
// lookups are interface: `Weak::get`, template code, calls them.
QUON_EXPORT void* lookup(const char* name, const char* version);
// The same, searching every loaded object in load order (the program first); the first
// definition at that version wins.
QUON_EXPORT void* lookup_global(const char* name, const char* version);

enum class Scope : u8 { CLibrary, Global };

template <class Fn>
class Weak {
 public:
  consteval Weak(const char* name, const char* version, Scope scope = Scope::CLibrary)
      : name_(name), version_(version), scope_(scope) {}
  Weak(const Weak&) = delete;
  Weak& operator=(const Weak&) = delete;

  // The entry, or null when this C library lacks it.
  Fn* get() const {
    usize address = address_.load(::std::memory_order_relaxed);
    if (address == UNRESOLVED) {
      address = reinterpret_cast<usize>(scope_ == Scope::Global ? lookup_global(name_, version_)
                                                                : lookup(name_, version_));
      address_.store(address, ::std::memory_order_relaxed);
    }
    return reinterpret_cast<Fn*>(address);
  }

 private:
  // No function lives at address 1.
  static constexpr usize UNRESOLVED = 1;

  const char* name_;
  const char* version_;
  Scope scope_;
  mutable ::std::atomic<usize> address_{UNRESOLVED};
};

}  // namespace quon::std::sys::pal::unix::weak
