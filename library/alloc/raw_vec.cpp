/*
 * Implements allocation, growth and shrinking for a buffer whose element layout arrives with each
 * call. Requests go through `array_size`, which rejects sizes no block may have, and growth ends
 * in `finish_grow`, the one place that swaps in a larger block. The fallible functions return the
 * error, while the infallible ones pass it to `handle_error`, which does not return. The layout
 * must be the same on every call for a buffer, because the old block's size is recomputed from
 * `cap` rather than stored.
 */
#include "alloc/raw_vec.h"

#include "alloc/alloc.h"
#include "core/option.h"
#include "core/panicking.h"

namespace quon::alloc::raw_vec {

using core::result::Result;

namespace {

constexpr Str CAPACITY_OVERFLOW_TEXT = Str::lit("capacity overflow");

// Bytes for `count` elements, or nothing when the block could not be a valid layout
// (the multiplication overflows, or the size exceeds 0x80000000 - align).
Option<usize> array_size(usize count, Layout elem) {
  // Rounds the size up to a multiple of the alignment, which must be a power of two: size 6 with
  // alignment 4 gives (6 + 3) & ~3 = 8.
  usize stride = (elem.size + elem.align - 1) & ~(elem.align - 1);
  usize bytes;
  if (__builtin_mul_overflow(count, stride, &bytes)) return None;
  // With 4-byte elements of alignment 4 the limit is 0x7ffffffc bytes, so 0x1fffffff elements fit
  // exactly and 0x20000000 are refused.
  if (bytes > core::alloc::layout::MAX_SIZE_PLUS_ONE - elem.align) return None;
  return bytes;
}

usize max(usize a, usize b) { return a > b ? a : b; }

}  // namespace

core::result::Result<RawVecInner, TryReserveError> RawVecInner::try_allocate_in(usize capacity, bool zeroed,
                                                                  Layout elem) {
  // Zero-sized elements leave before any size is computed, so every requested capacity succeeds
  // and `cap` stays 0.
  if (elem.size == 0) return Ok(new_in(elem.align));
  Option<usize> size = array_size(capacity, elem);
  if (size.is_none()) return Err(TryReserveError::capacity_overflow());
  // Capacity 0 gets the dangling pointer, so the allocator is never asked for an empty block.
  if (*size == 0) return Ok(new_in(elem.align));
  void* p = zeroed ? __quon_alloc_zeroed(*size, elem.align) : __quon_alloc(*size, elem.align);
  if (p == nullptr) return Err(TryReserveError::alloc_error(Layout{*size, elem.align}));
  return Ok(RawVecInner{capacity, p});
}

RawVecInner RawVecInner::with_capacity_in(usize capacity, bool zeroed, Layout elem) {
  core::result::Result<RawVecInner, TryReserveError> r = try_allocate_in(capacity, zeroed, elem);
  if (r.is_err()) handle_error(r.err());
  return r.value();
}

void RawVecInner::grow_one(Layout elem) {
  // The buffer is full, so `cap` stands in for the length. For zero-sized elements this ends in
  // the capacity overflow panic.
  ReserveResult r = grow_amortized(cap, 1, elem);
  if (r.is_err()) handle_error(r.err());
}

void RawVecInner::do_reserve_and_handle(usize len, usize additional, Layout elem) {
  ReserveResult r = grow_amortized(len, additional, elem);
  if (r.is_err()) handle_error(r.err());
}

void RawVecInner::reserve_exact(usize len, usize additional, Layout elem) {
  ReserveResult r = try_reserve_exact(len, additional, elem);
  if (r.is_err()) handle_error(r.err());
}

ReserveResult RawVecInner::try_reserve(usize len, usize additional, Layout elem) {
  // The check subtracts `len` from the capacity, so `len` must not exceed it; otherwise the
  // difference wraps and growth is skipped.
  if (needs_to_grow(len, additional, elem.size)) return grow_amortized(len, additional, elem);
  return Ok();
}

ReserveResult RawVecInner::try_reserve_exact(usize len, usize additional, Layout elem) {
  if (needs_to_grow(len, additional, elem.size)) return grow_exact(len, additional, elem);
  return Ok();
}

ReserveResult RawVecInner::grow_amortized(usize len, usize additional, Layout elem) {
  // Zero-sized elements already have the largest capacity; asking for more overflows.
  if (elem.size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required)) {
    return Err(TryReserveError::capacity_overflow());
  }
  // cap is at most 0x7fffffff for non-zero element sizes, so doubling cannot wrap.
  usize new_cap = max(max(cap * 2, required), min_non_zero_cap(elem.size));
  return finish_grow(new_cap, elem);
}

ReserveResult RawVecInner::grow_exact(usize len, usize additional, Layout elem) {
  if (elem.size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required)) {
    return Err(TryReserveError::capacity_overflow());
  }
  return finish_grow(required, elem);
}

ReserveResult RawVecInner::finish_grow(usize new_cap, Layout elem) {
  Option<usize> new_size = array_size(new_cap, elem);
  if (new_size.is_none()) return Err(TryReserveError::capacity_overflow());
  void* p;
  // With `cap` 0 the pointer is only the dangling alignment value and must not reach the
  // reallocator, so the first growth allocates afresh.
  if (cap != 0 && elem.size != 0) {
    // The old size is what the block was allocated with: cap elements of the same stride.
    p = __quon_realloc(ptr, *array_size(cap, elem), elem.align, *new_size);
  } else {
    p = __quon_alloc(*new_size, elem.align);
  }
  if (p == nullptr) return Err(TryReserveError::alloc_error(Layout{*new_size, elem.align}));
  // Both fields change only after the allocation succeeded, so on an error the old block is still
  // described correctly.
  ptr = p;
  cap = new_cap;
  return Ok();
}

void RawVecInner::shrink_to_fit(usize new_cap, Layout elem) {
  // `new_cap` must cover the elements still in use; the buffer does not know their number and
  // cannot check it.
  if (elem.size == 0 || new_cap >= cap) return;
  // Dereferencing without a check is fine, since this size passed the same test when the block was
  // allocated; the smaller one below then passes too.
  usize old_size = *array_size(cap, elem);
  // Zero is freed directly instead of reallocated to size 0, which restores the rule that capacity
  // 0 means no block.
  if (new_cap == 0) {
    __quon_dealloc(ptr, old_size, elem.align);
    *this = new_in(elem.align);
    return;
  }
  usize new_size = *array_size(new_cap, elem);
  void* p = __quon_realloc(ptr, old_size, elem.align, new_size);
  if (p == nullptr) handle_error(TryReserveError::alloc_error(Layout{new_size, elem.align}));
  ptr = p;
  cap = new_cap;
}

void RawVecInner::deallocate(Layout elem) {
  // `cap` and `ptr` keep their values, so a second call would free the same block again.
  if (cap != 0 && elem.size != 0) __quon_dealloc(ptr, *array_size(cap, elem), elem.align);
}

void handle_error(TryReserveError e) {
  // The overflow case must be split off first, because its layout has alignment 0 and describes no
  // real request.
  if (e.is_capacity_overflow()) capacity_overflow();
  alloc::handle_alloc_error(e.layout);
}

void capacity_overflow() { core::panicking::panic(CAPACITY_OVERFLOW_TEXT, QUON_HERE); }

}  // namespace quon::alloc::raw_vec
