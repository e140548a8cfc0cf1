// Handing a path or name to the kernel: `run_with_cstr` gives an operation a
// NUL-terminated copy of some bytes and returns the operation's result. Names shorter
// than `MAX_STACK_ALLOCATION` bytes are copied into a stack buffer (no heap); longer ones
// into a heap block freed afterwards. Bytes that contain a NUL are refused with the fixed
// error "file name contained an unexpected NUL byte" before the operation runs, on both
// paths alike.
//
//   io::Result<int> fd = run_with_cstr(name, [&](const char* c) {
//     return cvt_r([&] { return ::open64(c, O_RDONLY | O_CLOEXEC); });
//   });
#pragma once

#include <type_traits>

#include "alloc/ffi/c_str.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"

namespace quon::std::sys::internal::small_c_string {

inline constexpr usize MAX_STACK_ALLOCATION = 384;

namespace detail {
inline bool contains_nul(const u8* p, usize n) {
  return n != 0 && __builtin_memchr(p, 0, n) != nullptr;
}
}  // namespace detail

// The operation F takes `const char*` and returns an `io::Result<T>`.
template <class F>
[[gnu::noinline, gnu::cold]] auto run_with_cstr_allocating(Slice<const u8> bytes, F&& f)
    -> decltype(f(static_cast<const char*>(nullptr))) {
  auto c = alloc::ffi::c_str::CString::new_(bytes);
  if (c.is_err()) return Err(std::io::Error::from_static(&std::io::error::const_error::NUL_IN_NAME));
  return f(c.value().as_ptr());
}

template <class F>
auto run_with_cstr(Slice<const u8> bytes, F&& f) -> decltype(f(static_cast<const char*>(nullptr))) {
  if (bytes.len >= MAX_STACK_ALLOCATION) return run_with_cstr_allocating(bytes, f);
  alignas(4) char buf[MAX_STACK_ALLOCATION];
  if (bytes.len != 0) __builtin_memcpy(buf, bytes.ptr, bytes.len);
  buf[bytes.len] = 0;
  if (detail::contains_nul(reinterpret_cast<const u8*>(buf), bytes.len)) {
    return Err(std::io::Error::from_static(&std::io::error::const_error::NUL_IN_NAME));
  }
  return f(static_cast<const char*>(buf));
}

// A path's bytes (the path type hands its bytes over unchanged).
template <class F>
auto run_path_with_cstr(Slice<const u8> path, F&& f) {
  return run_with_cstr(path, static_cast<F&&>(f));
}

}  // namespace quon::std::sys::internal::small_c_string
