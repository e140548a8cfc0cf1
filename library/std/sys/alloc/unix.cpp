#include "std/sys/alloc/unix.h"

#include <stdlib.h>
#include <string.h>

#include "alloc/alloc.h"
#include "std/sys/alloc.h"

namespace {

using quon::usize;

// posix_memalign rejects alignments below the pointer size; the block is still aligned
// to what the caller asked for.
constexpr usize POINTER_SIZE = sizeof(void*);

[[gnu::noinline]] void* aligned_malloc(usize size, usize align) {
  void* p = nullptr;
  if (posix_memalign(&p, align > POINTER_SIZE ? align : POINTER_SIZE, size) != 0) return nullptr;
  return p;
}

}  // namespace

using quon::std::sys::alloc::use_plain;

extern "C" {

void* __rdl_alloc(usize size, usize align) {
  if (__builtin_expect(use_plain(size, align), 1)) return malloc(size);
  return aligned_malloc(size, align);
}

void __rdl_dealloc(void* ptr, usize, usize) { free(ptr); }

void* __rdl_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  if (__builtin_expect(use_plain(new_size, align), 1)) return realloc(ptr, new_size);
  return quon::std::sys::alloc::realloc_fallback(ptr, old_size, align, new_size);
}

void* __rdl_alloc_zeroed(usize size, usize align) {
  if (__builtin_expect(use_plain(size, align), 1)) return calloc(size, 1);
  void* p = aligned_malloc(size, align);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

// The entry points of compiled code, each one jump (or none) in front of the C allocator.
//
// `__quon_dealloc` is bound to `free` itself when the loader resolves it: the freeing
// ignores the layout, and with the caller popping its own arguments `free` may be called
// with the two extra ones, so a call of `__quon_dealloc` costs exactly a call of `free`.
using DeallocFn = void (*)(void*, usize, usize);
__attribute__((visibility("hidden"))) DeallocFn __rdl_resolve_dealloc() {
  return reinterpret_cast<DeallocFn>(reinterpret_cast<void (*)()>(&free));
}
void __quon_dealloc(void*, usize, usize) __attribute__((ifunc("__rdl_resolve_dealloc")));

void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  return __rdl_realloc(ptr, old_size, align, new_size);
}

void* __quon_alloc_zeroed(usize size, usize align) {
  return __rdl_alloc_zeroed(size, align);
}

}  // extern "C"

// `__quon_alloc` is written out because the compiler keeps its address-table register in
// %ebx, which costs a save and a restore around the jump. Here the plain-path test
// (align <= 8 && align <= size) comes first on the arguments alone, then the address table
// is found from the program counter and the jump goes to `malloc` through it; the aligned
// path jumps to `__rdl_alloc`, which tests again and takes it. The program counter comes
// from a call to the very next instruction and a pop: processors treat that call as no
// call at all for return prediction, and it is about 0.7 ns cheaper per allocation than a
// call to a helper that returns it (two more taken branches).
static_assert(quon::std::sys::alloc::MIN_ALIGN == 8);
asm(R"(
  .text
  .p2align 4
  .globl __quon_alloc
  .type __quon_alloc, @function
__quon_alloc:
  .cfi_startproc
  movl 8(%esp), %eax
  cmpl $8, %eax
  ja 1f
  cmpl 4(%esp), %eax
  ja 1f
  call 2f
2:
  .cfi_adjust_cfa_offset 4
  popl %ecx
  .cfi_adjust_cfa_offset -4
  addl $_GLOBAL_OFFSET_TABLE_+[.-2b], %ecx
  jmp *malloc@GOT(%ecx)
1:
  jmp __rdl_alloc
  .cfi_endproc
  .size __quon_alloc, .-__quon_alloc
)");
