/*
 * Each function writes a fixed name straight to the formatter's sink and ignores the value
 * pointer, so the output depends on neither the value nor the formatting options.
 */
#include "core/marker/variance.h"

namespace quon::core::marker::variance {

fmt::Result debug_phantom_covariant_lifetime(const void*, fmt::Formatter* f) {
  return f->write_str(Str::lit("PhantomCovariantLifetime"));
}
fmt::Result debug_phantom_invariant_lifetime(const void*, fmt::Formatter* f) {
  return f->write_str(Str::lit("PhantomInvariantLifetime"));
}
fmt::Result debug_phantom_contravariant_lifetime(const void*, fmt::Formatter* f) {
  return f->write_str(Str::lit("PhantomContravariantLifetime"));
}

}  // namespace quon::core::marker::variance
