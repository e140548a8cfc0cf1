// Fixed-width integer names used throughout the library.
//
// The library targets one ABI (i686): pointer-width integers are 32 bits. These are plain
// aliases of the C++ fundamental types, so they mangle as the builtin types do and cost
// nothing at the boundary with compiled Quon code.
//
//   quon::usize n = s.len;   quon::u8 result = 0;
#pragma once

// GNU dialects (-std=gnu++20, CMake's default unless CXX_EXTENSIONS is OFF) predefine
// `unix`, `linux` and `i386` as macros, and `unix` is a module of this library
// (`std::sys::pal::unix`): say so here, where every header starts, rather than fail deep
// inside one.
#if defined(unix) || defined(linux) || defined(i386)
#error "the Quon headers need strict C++20 (-std=c++20, not -std=gnu++20): GNU mode defines 'unix' as a macro"
#endif

#include <cstddef>
#include <cstdint>

namespace quon {

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
using usize = ::std::size_t;
using isize = ::std::ptrdiff_t;

// i686 has no native 128-bit integer; 128-bit values cross the boundary as two halves,
// low half first (the layout compiled code uses for them in memory).
struct U128 {
  u64 lo;
  u64 hi;
  constexpr bool operator==(const U128&) const = default;
};
static_assert(sizeof(U128) == 16);

// The signed 128-bit integer in the same two halves: its two's-complement bit pattern, so
// the most negative value is {0, 1 << 63}.
struct I128 {
  u64 lo;
  u64 hi;
  constexpr bool operator==(const I128&) const = default;
  constexpr bool is_negative() const { return (hi >> 63) != 0; }
  constexpr U128 bits() const { return U128{lo, hi}; }
};
static_assert(sizeof(I128) == 16);

static_assert(sizeof(usize) == 4 && sizeof(void*) == 4, "the library's ABI is i686");

}  // namespace quon
