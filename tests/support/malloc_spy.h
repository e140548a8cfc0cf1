// A spy on the C allocator for tests: malloc_spy.cpp defines malloc, calloc, realloc,
// posix_memalign and free (forwarding to the C library); an executable that uses the spy
// links that definition, which interposes the library's calls too. Off by default; a `MallocSpy` in scope records the calls of this
// thread and can make the next allocations fail.
#pragma once

#include <cstddef>

namespace quon_test {

struct AllocCall {
  enum Kind { Malloc, Calloc, Realloc, PosixMemalign, Free } kind;
  std::size_t size;   // requested bytes (calloc: count x element size)
  std::size_t align;  // posix_memalign only
  void* ptr;          // realloc / free argument
  void* result;
};

class MallocSpy {
 public:
  MallocSpy();   // starts recording (clears earlier calls)
  ~MallocSpy();  // stops recording and failure injection

  std::size_t count() const;
  const AllocCall& operator[](std::size_t i) const;
  // Number of recorded calls of one kind.
  std::size_t count(AllocCall::Kind k) const;
  // The next `n` allocating calls (malloc, calloc, realloc, posix_memalign) fail.
  void fail_next(int n);
  // The next posix_memalign places its block so that it ends where an inaccessible page
  // begins: touching one byte past the requested size faults. The size must be a multiple
  // of the alignment, the alignment at most a page.
  void guard_next_aligned();

  MallocSpy(const MallocSpy&) = delete;
  MallocSpy& operator=(const MallocSpy&) = delete;
};

}  // namespace quon_test
