// `IoSlice` / `IoSliceMut`: one buffer of a vectored read or write, with exactly the
// layout of the system's `iovec` (pointer, length), so an array of them is handed to
// `readv`/`writev` unchanged.
//
// `advance` drops a written count from the front of a slice; `advance_slices` from the
// front of an array of them. Counts beyond what the slices hold are a caller bug and panic.
// `total_len` is the slices' combined length, saturating at the largest count: on this
// 32-bit target slices can add up to more than a count holds, and every vectored total
// is taken with it.
//
//   IoSlice parts[2] = {IoSlice::of(head), IoSlice::of(body)};
//   Slice<IoSlice> rest{parts, 2};
//   advance_slices(rest, n);   // after a short writev
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::sys::io::io_slice::iovec {

[[noreturn, gnu::cold]] QUON_EXPORT void advance_beyond_slice();
[[noreturn, gnu::cold]] QUON_EXPORT void advance_beyond_slices();

template <class Byte>
struct IoSliceOf {
  Byte* base;
  usize len;

  static IoSliceOf of(Slice<Byte> s) { return IoSliceOf{s.ptr, s.len}; }
  Slice<Byte> as_slice() const { return Slice<Byte>{base, len}; }
  void advance(usize n) {
    if (n > len) advance_beyond_slice();
    base += n;
    len -= n;
  }
};
using IoSlice = IoSliceOf<const u8>;
using IoSliceMut = IoSliceOf<u8>;
static_assert(sizeof(IoSlice) == 8 && offsetof(IoSlice, base) == 0 && offsetof(IoSlice, len) == 4);
static_assert(::std::is_trivially_copyable_v<IoSlice>);

// total + len, or the largest count when that does not fit.
constexpr usize add_len(usize total, usize len) {
  usize sum;
  return __builtin_add_overflow(total, len, &sum) ? usize(-1) : sum;
}

template <class Byte>
usize total_len(Slice<IoSliceOf<Byte>> slices) {
  usize total = 0;
  for (const IoSliceOf<Byte>& s : slices) total = add_len(total, s.len);
  return total;
}

// Drops n bytes from the front of `slices`: the ones fully covered go, the next is
// shortened. The view shrinks in place.
template <class Byte>
void advance_slices(Slice<IoSliceOf<Byte>>& slices, usize n) {
  usize remove = 0;
  usize left = n;
  for (IoSliceOf<Byte>& s : slices) {
    if (s.len > left) break;
    left -= s.len;
    ++remove;
  }
  slices = slices.sub(remove, slices.len);
  if (slices.is_empty()) {
    if (left != 0) advance_beyond_slices();
  } else {
    slices[0].advance(left);
  }
}

}  // namespace quon::std::sys::io::io_slice::iovec
