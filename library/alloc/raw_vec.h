// `RawVec`: the growable heap buffer under every vector and string — a capacity and a
// pointer, with the growth policy all collections inherit.
//
// The work is done by `RawVecInner`, which takes the element layout (size, alignment) as an
// argument of each operation, so the policy is compiled once for every element type;
// `RawVec<T>` only supplies T's layout. Invariants: capacity 0 means no heap block and the
// pointer is the dangling value equal to the element alignment; zero-sized elements never
// allocate and report the largest capacity, so every growth of them is a capacity
// overflow. Growth doubles (at least to the required size and to a minimum of 8, 4 or 1
// elements by element size); a failed growth leaves the buffer unchanged. Infallible
// operations turn capacity overflow into the panic "capacity overflow" and allocation
// failure into `handle_alloc_error`; the `try_` forms return a `TryReserveError`.
//
//   RawVec<u32> buf = RawVec<u32>::new_();
//   if (len == buf.capacity()) buf.grow_one();   // now room for 4
//   buf.deallocate();
#pragma once

#include <cstddef>
#include <type_traits>

#include "alloc/collections.h"
#include "core/alloc/layout.h"
#include "core/export.h"
#include "core/result.h"
#include "core/types.h"

namespace quon::alloc::raw_vec {

using collections::TryReserveError;
using ReserveResult = core::result::Result<Unit, TryReserveError>;

// The smallest non-zero capacity for an element size: small elements start with a few.
constexpr usize min_non_zero_cap(usize elem_size) {
  if (elem_size == 1) return 8;
  if (elem_size <= 1024) return 4;
  return 1;
}

struct QUON_EXPORT RawVecInner {
  usize cap;  // 0 for zero-sized elements, whatever `capacity` reports
  void* ptr;

  // No heap block; the pointer is the dangling value for the alignment.
  static RawVecInner new_in(usize elem_align) {
    return RawVecInner{0, reinterpret_cast<void*>(elem_align)};
  }
  // A buffer for `capacity` elements, optionally zeroed.
  static core::result::Result<RawVecInner, TryReserveError> try_allocate_in(usize capacity, bool zeroed,
                                                              Layout elem);
  // As `try_allocate_in`; failures go to `handle_error`.
  static RawVecInner with_capacity_in(usize capacity, bool zeroed, Layout elem);

  usize capacity(usize elem_size) const { return elem_size == 0 ? usize(-1) : cap; }
  bool needs_to_grow(usize len, usize additional, usize elem_size) const {
    return additional > capacity(elem_size) - len;
  }

  // A push found the buffer full: grow by at least one, amortised.
  void grow_one(Layout elem);
  // Room for `additional` more elements after `len`, amortised.
  void reserve(usize len, usize additional, Layout elem) {
    if (__builtin_expect(needs_to_grow(len, additional, elem.size), 0)) {
      do_reserve_and_handle(len, additional, elem);
    }
  }
  [[gnu::cold]] void do_reserve_and_handle(usize len, usize additional, Layout elem);
  // Room for exactly `additional` more elements after `len` (no doubling, no minimum).
  void reserve_exact(usize len, usize additional, Layout elem);
  ReserveResult try_reserve(usize len, usize additional, Layout elem);
  ReserveResult try_reserve_exact(usize len, usize additional, Layout elem);

  ReserveResult grow_amortized(usize len, usize additional, Layout elem);
  ReserveResult grow_exact(usize len, usize additional, Layout elem);
  // Moves the buffer to a block of `new_cap` elements; unchanged on failure.
  ReserveResult finish_grow(usize new_cap, Layout elem);
  // Shrinks the block to `new_cap` elements (no-op when it is not smaller); zero frees the
  // block and leaves the dangling pointer. A failed reallocation goes to `handle_error`.
  void shrink_to_fit(usize new_cap, Layout elem);
  // Releases the heap block, if any. The buffer must not be used afterwards.
  void deallocate(Layout elem);
};
static_assert(sizeof(RawVecInner) == 8);
static_assert(offsetof(RawVecInner, cap) == 0 && offsetof(RawVecInner, ptr) == 4);
static_assert(::std::is_trivially_copyable_v<RawVecInner>);

// Infallible callers' end for a reservation error: "capacity overflow" or the allocation
// failure of the carried layout.
[[noreturn, gnu::cold]] QUON_EXPORT void handle_error(TryReserveError e);
[[noreturn, gnu::cold]] QUON_EXPORT void capacity_overflow();

// The typed buffer: `RawVecInner` with T's layout. Trivially copyable; the owner (a
// `Vec<T>`) decides when to call `deallocate`.
template <class T>
struct RawVec {
  RawVecInner inner;

  static constexpr Layout ELEM = Layout{sizeof(T), alignof(T)};

  static RawVec new_() { return RawVec{RawVecInner::new_in(alignof(T))}; }
  static RawVec with_capacity(usize capacity) {
    return RawVec{RawVecInner::with_capacity_in(capacity, false, ELEM)};
  }

  T* ptr() const { return static_cast<T*>(inner.ptr); }
  usize capacity() const { return inner.capacity(sizeof(T)); }

  void grow_one() { inner.grow_one(ELEM); }
  void reserve(usize len, usize additional) { inner.reserve(len, additional, ELEM); }
  void reserve_exact(usize len, usize additional) { inner.reserve_exact(len, additional, ELEM); }
  ReserveResult try_reserve(usize len, usize additional) {
    return inner.try_reserve(len, additional, ELEM);
  }
  ReserveResult try_reserve_exact(usize len, usize additional) {
    return inner.try_reserve_exact(len, additional, ELEM);
  }
  void shrink_to_fit(usize new_cap) { inner.shrink_to_fit(new_cap, ELEM); }
  void deallocate() { inner.deallocate(ELEM); }
};
static_assert(sizeof(RawVec<u32>) == 8);

}  // namespace quon::alloc::raw_vec
