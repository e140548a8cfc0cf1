/*
 * Formats an atomic by loading its value once and passing a pointer to that local copy to the
 * plain type's formatter. The exported functions take untyped pointers and differ only in the type
 * and formatter they give one shared template, so the pointer must refer to an atomic of exactly
 * that type.
 */
#include "core/sync/atomic.h"

#include "core/fmt/num.h"

namespace quon::core::sync::atomic {

namespace {
template <class T, fmt::FormatFn Debug>
inline fmt::Result debug_loaded(const void* a, fmt::Formatter* f) {
  // Reads through a plain T pointer, which relies on the atomic being laid out as a bare T.
  // Formatting the copy keeps another thread's store from changing the value midway.
  T v = __atomic_load_n(static_cast<const T*>(a), __ATOMIC_RELAXED);
  return Debug(&v, f);
}
}  // namespace

fmt::Result debug_atomic_bool(const void* a, fmt::Formatter* f) {
  return debug_loaded<bool, fmt::display_bool>(a, f);
}
fmt::Result debug_atomic_u8(const void* a, fmt::Formatter* f) {
  return debug_loaded<u8, fmt::num::debug_u8>(a, f);
}
fmt::Result debug_atomic_u16(const void* a, fmt::Formatter* f) {
  return debug_loaded<u16, fmt::num::debug_u16>(a, f);
}
fmt::Result debug_atomic_u32(const void* a, fmt::Formatter* f) {
  return debug_loaded<u32, fmt::num::debug_u32>(a, f);
}
fmt::Result debug_atomic_u64(const void* a, fmt::Formatter* f) {
  return debug_loaded<u64, fmt::num::debug_u64>(a, f);
}
fmt::Result debug_atomic_usize(const void* a, fmt::Formatter* f) {
  return debug_loaded<usize, fmt::num::debug_usize>(a, f);
}
fmt::Result debug_atomic_i8(const void* a, fmt::Formatter* f) {
  return debug_loaded<i8, fmt::num::debug_i8>(a, f);
}
fmt::Result debug_atomic_i16(const void* a, fmt::Formatter* f) {
  return debug_loaded<i16, fmt::num::debug_i16>(a, f);
}
fmt::Result debug_atomic_i32(const void* a, fmt::Formatter* f) {
  return debug_loaded<i32, fmt::num::debug_i32>(a, f);
}
fmt::Result debug_atomic_i64(const void* a, fmt::Formatter* f) {
  return debug_loaded<i64, fmt::num::debug_i64>(a, f);
}
fmt::Result debug_atomic_isize(const void* a, fmt::Formatter* f) {
  return debug_loaded<isize, fmt::num::debug_isize>(a, f);
}

}  // namespace quon::core::sync::atomic
