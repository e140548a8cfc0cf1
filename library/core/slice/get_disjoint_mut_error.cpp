/*
 * Turns the error into one of two fixed texts.
 */
#include "core/slice/get_disjoint_mut_error.h"

namespace quon::core::slice {

fmt::Result display_get_disjoint_mut_error(const void* e, fmt::Formatter* f) {
  // Any value other than OverlappingIndices gets the out-of-bounds text.
  bool overlap =
      *static_cast<const GetDisjointMutError*>(e) == GetDisjointMutError::OverlappingIndices;
  return f->pad(overlap ? Str::lit("there were overlapping indices")
                        : Str::lit("an index is out of bounds"));
}

}  // namespace quon::core::slice
