// Debug of the atomic integers and the atomic bool: the Debug of the value loaded now
// (relaxed; a snapshot, not a synchronisation point).
//
//   ::std::atomic<u32> n{5};   FormatArgument a = FormatArgument::from_value(&n,
//   &debug_atomic_u32);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::sync::atomic {

QUON_EXPORT fmt::Result debug_atomic_bool(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_u8(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_u16(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_u32(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_u64(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_usize(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_i8(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_i16(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_i32(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_i64(const void* a, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_atomic_isize(const void* a, fmt::Formatter* f);

}  // namespace quon::core::sync::atomic
