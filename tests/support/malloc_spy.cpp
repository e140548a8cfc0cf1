// The interposed C allocator behind `MallocSpy` (support/malloc_spy.h).
#include "support/malloc_spy.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

using quon_test::AllocCall;

// Puts a layer over the C library's allocator: each of the five entry points looks up the real
// functions on first use, then forwards to them. When the calling thread owns an active spy, the
// call is also entered in a fixed array, and an allocating call may be made to fail or be given a
// guarded block. The spy object holds no data of its own; it switches and reads the globals here,
// so there is one recording per process.
struct Real {
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
  int (*posix_memalign)(void**, size_t, size_t);
  void (*free)(void*);
};
Real g_real;
bool g_resolving = false;

// dlsym may allocate while the real functions are being looked up; those requests are
// served from here and never freed.
alignas(16) unsigned char g_bootstrap[4096];
size_t g_bootstrap_used = 0;

// Sizes are rounded up to a multiple of 16 so that the next block stays aligned: 20 becomes 35 &
// ~15 = 32. Returns null once the buffer cannot hold the request.
void* bootstrap_alloc(size_t n) {
  n = (n + 15) & ~size_t(15);
  if (g_bootstrap_used + n > sizeof g_bootstrap) return nullptr;
  void* p = g_bootstrap + g_bootstrap_used;
  g_bootstrap_used += n;
  return p;
}
bool is_bootstrap(void* p) {
  auto* b = static_cast<unsigned char*>(p);
  return b >= g_bootstrap && b < g_bootstrap + sizeof g_bootstrap;
}

void resolve() {
  // While the lookups run, a nested call returns here and its caller sees g_resolving still set,
  // which sends malloc and calloc to the bootstrap buffer instead of recursing into dlsym.
  if (g_real.free != nullptr || g_resolving) return;
  g_resolving = true;
  Real r;
  r.malloc = reinterpret_cast<decltype(r.malloc)>(dlsym(RTLD_NEXT, "malloc"));
  r.calloc = reinterpret_cast<decltype(r.calloc)>(dlsym(RTLD_NEXT, "calloc"));
  r.realloc = reinterpret_cast<decltype(r.realloc)>(dlsym(RTLD_NEXT, "realloc"));
  r.posix_memalign =
      reinterpret_cast<decltype(r.posix_memalign)>(dlsym(RTLD_NEXT, "posix_memalign"));
  r.free = reinterpret_cast<decltype(r.free)>(dlsym(RTLD_NEXT, "free"));
  // Stored only after all five lookups, so a non-null g_real.free means the whole table is filled.
  g_real = r;
  g_resolving = false;
}

// Recording state: only the thread that started the spy is recorded, so other threads
// only ever read the flag (and the owner, published before it).
constexpr size_t MAX_CALLS = 256;
AllocCall g_calls[MAX_CALLS];
size_t g_count = 0;
std::atomic<bool> g_on{false};
pthread_t g_owner;
int g_fail = 0;
bool g_guard_next = false;

// The guarded block handed out by posix_memalign, if any: its two-page mapping.
void* g_guard_map = nullptr;
constexpr size_t PAGE = 4096;

void* guarded_block(size_t n) {
  void* map = mmap(nullptr, 2 * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  mprotect(static_cast<char*>(map) + PAGE, PAGE, PROT_NONE);
  g_guard_map = map;
  // The block's end, not its start, is put on the page boundary: for n = 64 it starts at offset
  // 4032 and byte 4096 is the first that faults.
  return static_cast<char*>(map) + PAGE - n;
}
bool is_guarded(void* p) {
  auto* m = static_cast<char*>(g_guard_map);
  return m != nullptr && static_cast<char*>(p) >= m && static_cast<char*>(p) < m + PAGE;
}

bool recording() {
  return g_on.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_owner);
}

// Calls beyond MAX_CALLS are dropped and the count stays at 256. The array is static because
// recording must not allocate, which would re-enter malloc.
void record(AllocCall c) {
  if (g_count < MAX_CALLS) g_calls[g_count++] = c;
}

// True when an allocating call must fail now.
bool inject_failure() {
  // Ownership is tested first, so allocations on other threads do not use up the failures
  // requested.
  if (!recording() || g_fail == 0) return false;
  --g_fail;
  return true;
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  resolve();
  if (g_resolving) return bootstrap_alloc(n);
  void* p = inject_failure() ? nullptr : g_real.malloc(n);
  if (recording()) record({AllocCall::Malloc, n, 0, nullptr, p});
  return p;
}

void* calloc(size_t count, size_t size) {
  resolve();
  if (g_resolving) return bootstrap_alloc(count * size);  // static storage is zeroed
  void* p = inject_failure() ? nullptr : g_real.calloc(count, size);
  if (recording()) record({AllocCall::Calloc, count * size, 0, nullptr, p});
  return p;
}

void* realloc(void* old, size_t n) {
  resolve();
  void* p = inject_failure() ? nullptr : g_real.realloc(old, n);
  if (recording()) record({AllocCall::Realloc, n, 0, old, p});
  return p;
}

int posix_memalign(void** out, size_t align, size_t n) {
  resolve();
  int rc;
  // The guard request is used up before failure injection is consulted, so a guarded call leaves
  // g_fail unchanged.
  if (recording() && g_guard_next) {
    g_guard_next = false;
    *out = guarded_block(n);
    rc = *out != nullptr ? 0 : ENOMEM;
  } else {
    rc = inject_failure() ? ENOMEM : g_real.posix_memalign(out, align, n);
  }
  if (recording()) record({AllocCall::PosixMemalign, n, align, nullptr, rc == 0 ? *out : nullptr});
  return rc;
}

void free(void* p) {
  // Bootstrap blocks did not come from the C library, so they must not reach its free.
  if (p == nullptr || is_bootstrap(p)) return;
  resolve();
  if (recording()) record({AllocCall::Free, 0, 0, p, nullptr});
  if (is_guarded(p)) {
    munmap(g_guard_map, 2 * PAGE);
    g_guard_map = nullptr;
    return;
  }
  g_real.free(p);
}

}  // extern "C"

namespace quon_test {

MallocSpy::MallocSpy() {
  g_count = 0;
  g_fail = 0;
  // Set before the release store below, so a thread that sees g_on true also sees the new owner.
  g_owner = pthread_self();
  g_on.store(true, std::memory_order_release);
}
MallocSpy::~MallocSpy() {
  g_on.store(false, std::memory_order_release);
  g_fail = 0;
  g_guard_next = false;
}
std::size_t MallocSpy::count() const { return g_count; }
const AllocCall& MallocSpy::operator[](std::size_t i) const { return g_calls[i]; }
std::size_t MallocSpy::count(AllocCall::Kind k) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < g_count; ++i) n += g_calls[i].kind == k;
  return n;
}
// Replaces what is left of an earlier request rather than adding to it.
void MallocSpy::fail_next(int n) { g_fail = n; }
void MallocSpy::guard_next_aligned() { g_guard_next = true; }

}  // namespace quon_test

