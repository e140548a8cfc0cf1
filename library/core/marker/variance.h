// Debug of the lifetime variance markers: each prints its type name.
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::marker::variance {

QUON_EXPORT fmt::Result debug_phantom_covariant_lifetime(const void* v, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_phantom_invariant_lifetime(const void* v, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_phantom_contravariant_lifetime(const void* v, fmt::Formatter* f);

}  // namespace quon::core::marker::variance
