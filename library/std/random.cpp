/*
 * Fills the caller's whole slice with bytes from the Linux getrandom wrapper.
 */
#include "std/random.h"

#include "std/sys/random/linux.h"

namespace quon::std::random {

void DefaultRandomSource::fill_bytes(Slice<u8> bytes) {
  sys::random::linux::getrandom(bytes.ptr, bytes.len, false);
}

}  // namespace quon::std::random
