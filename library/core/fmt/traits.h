// The formatting traits: which function formats a value of type T for a placeholder's
// trait letter, decided during compilation. `Args<"...">{x, y}` and the print entry points
// look a value's function up here; a type without the trait a placeholder asks for is a
// compile error that names the trait, the letter and (in the instantiation) the type.
//
// One class template per trait: `Display` ({}), `Debug` ({:?}, {:x?}, {:X?}), `LowerHex`
// ({:x}), `UpperHex` ({:X}), `Octal` ({:o}), `Binary` ({:b}), `LowerExp` ({:e}),
// `UpperExp` ({:E}) and `Pointer` ({:p}). The primary templates are empty. This is the
// customisation point: a program formats its own type by specialising one, with either
//   static core::fmt::Result fmt(const T& value, core::fmt::Formatter* f);
// or, to reuse a formatting function over `const T*`,
//   static constexpr core::fmt::FormatFn FN = &my_display;
// A specialisation with neither (or a `fmt` of another shape) fails to compile with a
// message saying what is expected. The library's own types are mapped beside each type
// (`String` in alloc/string.h, `Path` in std/path.h ...); the scalars and `Str` here.
// `debug_ref(x)` turns a value into the `DebugRef` that the Debug builders take, through
// the same lookup, so a user's Debug can nest other values.
//
// Invariants:
// - Integers map by width and signedness (`long` is `i32` on i686), `char32_t` is a code
//   point (`display_char`), `const char[N]` is text; plain `char` has no trait (a byte is
//   not a code point: give `char32_t` or a `Str`).
// - Pointers have `Pointer` and `Debug` (the address); they have no Display.
//
//   template <> struct quon::core::fmt::traits::Display<Point> {
//     static quon::core::fmt::Result fmt(const Point& p, quon::core::fmt::Formatter* f);
//   };
#pragma once

#include <type_traits>

#include "core/dynamic.h"
#include "core/fmt/builders.h"
#include "core/fmt/float.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/fmt/pointer.h"
#include "core/num/f16.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt::traits {

// The primary templates: no trait. `UNIMPLEMENTED` tells an unspecialised one from a
// specialisation that declares nothing usable.
template <class T>
struct Display {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct Debug {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct LowerHex {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct UpperHex {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct Octal {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct Binary {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct LowerExp {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct UpperExp {
  static constexpr bool UNIMPLEMENTED = true;
};
template <class T>
struct Pointer {
  static constexpr bool UNIMPLEMENTED = true;
};

// A placeholder's trait, from its letter.
enum class Trait : u8 { Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp, UpperExp, Pointer };

namespace detail {

template <class Tr>
concept Unimplemented = requires { Tr::UNIMPLEMENTED; };
template <class Tr>
concept HasFn = requires { Tr::FN; } && ::std::is_convertible_v<decltype(Tr::FN), FormatFn>;
template <class Tr, class T>
concept HasFmt = requires(const T& v, Formatter* f) { Tr::fmt(v, f); } &&
                 ::std::is_same_v<decltype(Tr::fmt(::std::declval<const T&>(),
                                                   ::std::declval<Formatter*>())),
                                  Result>;

template <Trait K, class T>
struct Select;
template <class T> struct Select<Trait::Display, T> { using type = Display<T>; };
template <class T> struct Select<Trait::Debug, T> { using type = Debug<T>; };
template <class T> struct Select<Trait::LowerHex, T> { using type = LowerHex<T>; };
template <class T> struct Select<Trait::UpperHex, T> { using type = UpperHex<T>; };
template <class T> struct Select<Trait::Octal, T> { using type = Octal<T>; };
template <class T> struct Select<Trait::Binary, T> { using type = Binary<T>; };
template <class T> struct Select<Trait::LowerExp, T> { using type = LowerExp<T>; };
template <class T> struct Select<Trait::UpperExp, T> { using type = UpperExp<T>; };
template <class T> struct Select<Trait::Pointer, T> { using type = Pointer<T>; };

template <class Tr, class T>
Result thunk(const void* value, Formatter* f) {
  return Tr::fmt(*static_cast<const T*>(value), f);
}

// Instantiated only for a type that lacks the trait: the failing assertion names the
// trait and its letter, and the instantiation (`Missing<T, K>`) names the type.
template <class T, Trait K>
struct Missing {
  static_assert(K != Trait::Display,
                "format argument: this type has no Display (placeholder {}); specialise "
                "quon::core::fmt::traits::Display<T>");
  static_assert(K != Trait::Debug,
                "format argument: this type has no Debug (placeholder {:?}); specialise "
                "quon::core::fmt::traits::Debug<T>");
  static_assert(K != Trait::LowerHex,
                "format argument: this type has no LowerHex (placeholder {:x})");
  static_assert(K != Trait::UpperHex,
                "format argument: this type has no UpperHex (placeholder {:X})");
  static_assert(K != Trait::Octal, "format argument: this type has no Octal (placeholder {:o})");
  static_assert(K != Trait::Binary,
                "format argument: this type has no Binary (placeholder {:b})");
  static_assert(K != Trait::LowerExp,
                "format argument: this type has no LowerExp (placeholder {:e})");
  static_assert(K != Trait::UpperExp,
                "format argument: this type has no UpperExp (placeholder {:E})");
  static_assert(K != Trait::Pointer,
                "format argument: this type has no Pointer (placeholder {:p})");
  static constexpr FormatFn FN = nullptr;
};

template <class T, Trait K>
struct Misdeclared {
  static_assert(K != K,
                "format trait specialisation: declare `static core::fmt::Result fmt(const T&, "
                "core::fmt::Formatter*)` or `static constexpr core::fmt::FormatFn FN`");
  static constexpr FormatFn FN = nullptr;
};

template <class T, Trait K>
consteval FormatFn lookup() {
  using Tr = typename Select<K, T>::type;
  if constexpr (HasFn<Tr>) return Tr::FN;
  else if constexpr (HasFmt<Tr, T>) return &thunk<Tr, T>;
  else if constexpr (Unimplemented<Tr>) return Missing<T, K>::FN;
  else return Misdeclared<T, K>::FN;
}

}  // namespace detail

// Whether T has trait K (for code that offers a fallback).
template <class T, Trait K>
inline constexpr bool HAS =
    detail::HasFn<typename detail::Select<K, T>::type> ||
    detail::HasFmt<typename detail::Select<K, T>::type, T>;

// The formatting function of T for trait K; a compile error when T has none.
template <class T, Trait K>
inline constexpr FormatFn FN_OF = detail::lookup<T, K>();

template <class T>
inline constexpr FmtVTable DEBUG_VTABLE{dynamic::header_of<T>(), FN_OF<T, Trait::Debug>};

// A value as the Debug builders take it; the value is borrowed.
template <class T>
DebugRef debug_ref(const T& value) {
  return DebugRef{const_cast<T*>(&value), &DEBUG_VTABLE<T>};
}

// ---- Containers: Debug of their elements --------------------------------------------

// "None" / "Some(<value Debug>)".
template <class T>
  requires HAS<T, Trait::Debug>
struct Debug<Option<T>> {
  static Result fmt(const Option<T>& o, Formatter* f) {
    if (o.is_none()) return f->write_str(Str::lit("None"));
    return f->debug_tuple_field1_finish(Str::lit("Some"), debug_ref(*o));
  }
};

// "[a, b, c]", each element in its Debug form.
template <class T>
  requires HAS<::std::remove_const_t<T>, Trait::Debug>
struct Debug<Slice<T>> {
  static Result fmt(const Slice<T>& s, Formatter* f) {
    builders::DebugList list = f->debug_list();
    for (const ::std::remove_const_t<T>& v : s) list.entry(debug_ref(v));
    return list.finish();
  }
};

// ---- The scalars and text --------------------------------------------------------------

namespace detail {

// The integer type of the library with T's width and signedness.
template <class T>
using IntOf = ::std::conditional_t<
    ::std::is_signed_v<T>,
    ::std::conditional_t<sizeof(T) == 1, i8,
                         ::std::conditional_t<sizeof(T) == 2, i16,
                                              ::std::conditional_t<sizeof(T) == 4, i32, i64>>>,
    ::std::conditional_t<sizeof(T) == 1, u8,
                         ::std::conditional_t<sizeof(T) == 2, u16,
                                              ::std::conditional_t<sizeof(T) == 4, u32, u64>>>>;

template <class T>
concept Integer = ::std::is_integral_v<T> && !::std::is_same_v<T, bool> &&
                  !::std::is_same_v<T, char> && !::std::is_same_v<T, char8_t> &&
                  !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t> &&
                  !::std::is_same_v<T, wchar_t>;

// The functions of the integer I, one per trait (I one of the library's integer types).
template <class I> struct IntFns;
#define QUON_INT_FNS_(I)                                          \
  template <> struct IntFns<I> {                                  \
    static constexpr FormatFn DISPLAY = &num::display_##I;        \
    static constexpr FormatFn DEBUG = &num::debug_##I;            \
    static constexpr FormatFn LOWER_HEX = &num::lower_hex_##I;    \
    static constexpr FormatFn UPPER_HEX = &num::upper_hex_##I;    \
    static constexpr FormatFn OCTAL = &num::octal_##I;            \
    static constexpr FormatFn BINARY = &num::binary_##I;          \
    static constexpr FormatFn LOWER_EXP = &num::lower_exp_##I;    \
    static constexpr FormatFn UPPER_EXP = &num::upper_exp_##I;    \
  };
QUON_INT_FNS_(u8)
QUON_INT_FNS_(u16)
QUON_INT_FNS_(u32)
QUON_INT_FNS_(u64)
QUON_INT_FNS_(i8)
QUON_INT_FNS_(i16)
QUON_INT_FNS_(i32)
QUON_INT_FNS_(i64)
template <> struct IntFns<U128> {
  static constexpr FormatFn DISPLAY = &num::display_u128, DEBUG = &num::debug_u128,
                            LOWER_HEX = &num::lower_hex_u128, UPPER_HEX = &num::upper_hex_u128,
                            OCTAL = &num::octal_u128, BINARY = &num::binary_u128,
                            LOWER_EXP = &num::lower_exp_u128, UPPER_EXP = &num::upper_exp_u128;
};
template <> struct IntFns<I128> {
  static constexpr FormatFn DISPLAY = &num::display_i128, DEBUG = &num::debug_i128,
                            LOWER_HEX = &num::lower_hex_i128, UPPER_HEX = &num::upper_hex_i128,
                            OCTAL = &num::octal_i128, BINARY = &num::binary_i128,
                            LOWER_EXP = &num::lower_exp_i128, UPPER_EXP = &num::upper_exp_i128;
};
#undef QUON_INT_FNS_

template <class T>
concept AnyInteger = Integer<T> || ::std::is_same_v<T, U128> || ::std::is_same_v<T, I128>;
template <class T>
using FnsOf = IntFns<::std::conditional_t<Integer<T>, IntOf<T>, T>>;

template <class T> struct FloatFns;
template <> struct FloatFns<double> {
  static constexpr FormatFn DISPLAY = &float_::display_f64, DEBUG = &float_::debug_f64,
                            LOWER_EXP = &float_::lower_exp_f64, UPPER_EXP = &float_::upper_exp_f64;
};
template <> struct FloatFns<float> {
  static constexpr FormatFn DISPLAY = &float_::display_f32, DEBUG = &float_::debug_f32,
                            LOWER_EXP = &float_::lower_exp_f32, UPPER_EXP = &float_::upper_exp_f32;
};
template <> struct FloatFns<::quon::core::num::F16> {
  static constexpr FormatFn DISPLAY = &float_::display_f16, DEBUG = &float_::debug_f16,
                            LOWER_EXP = &float_::lower_exp_f16, UPPER_EXP = &float_::upper_exp_f16;
};
template <class T>
concept Float = ::std::is_same_v<T, double> || ::std::is_same_v<T, float> ||
                ::std::is_same_v<T, ::quon::core::num::F16>;

}  // namespace detail

template <detail::AnyInteger T> struct Display<T> { static constexpr FormatFn FN = detail::FnsOf<T>::DISPLAY; };
template <detail::AnyInteger T> struct Debug<T> { static constexpr FormatFn FN = detail::FnsOf<T>::DEBUG; };
template <detail::AnyInteger T> struct LowerHex<T> { static constexpr FormatFn FN = detail::FnsOf<T>::LOWER_HEX; };
template <detail::AnyInteger T> struct UpperHex<T> { static constexpr FormatFn FN = detail::FnsOf<T>::UPPER_HEX; };
template <detail::AnyInteger T> struct Octal<T> { static constexpr FormatFn FN = detail::FnsOf<T>::OCTAL; };
template <detail::AnyInteger T> struct Binary<T> { static constexpr FormatFn FN = detail::FnsOf<T>::BINARY; };
template <detail::AnyInteger T> struct LowerExp<T> { static constexpr FormatFn FN = detail::FnsOf<T>::LOWER_EXP; };
template <detail::AnyInteger T> struct UpperExp<T> { static constexpr FormatFn FN = detail::FnsOf<T>::UPPER_EXP; };

template <detail::Float T> struct Display<T> { static constexpr FormatFn FN = detail::FloatFns<T>::DISPLAY; };
template <detail::Float T> struct Debug<T> { static constexpr FormatFn FN = detail::FloatFns<T>::DEBUG; };
template <detail::Float T> struct LowerExp<T> { static constexpr FormatFn FN = detail::FloatFns<T>::LOWER_EXP; };
template <detail::Float T> struct UpperExp<T> { static constexpr FormatFn FN = detail::FloatFns<T>::UPPER_EXP; };

template <> struct Display<bool> { static constexpr FormatFn FN = &display_bool; };
template <> struct Debug<bool> { static constexpr FormatFn FN = &debug_bool; };
template <> struct Display<char32_t> { static constexpr FormatFn FN = &display_char; };
template <> struct Debug<char32_t> { static constexpr FormatFn FN = &debug_char; };
template <> struct Display<Str> { static constexpr FormatFn FN = &display_str; };
template <> struct Debug<Str> { static constexpr FormatFn FN = &debug_str; };
template <> struct Display<Arguments> { static constexpr FormatFn FN = &display_arguments; };
template <> struct Debug<Arguments> { static constexpr FormatFn FN = &debug_arguments; };
template <> struct Display<Error> { static constexpr FormatFn FN = &display_error; };
template <> struct Debug<Error> { static constexpr FormatFn FN = &debug_error; };

// Pointers are held as `const void*` (see `Held` in format_args.h); their functions read
// one pointer.
template <> struct Pointer<const void*> { static constexpr FormatFn FN = &pointer_ptr; };
template <> struct Debug<const void*> { static constexpr FormatFn FN = &debug_ptr; };

}  // namespace quon::core::fmt::traits

// Maps a type to an existing formatting function over `const Type*`, at global scope:
//   QUON_FORMAT_TRAIT(Display, quon::alloc::string::String, &display_string)
#define QUON_FORMAT_TRAIT(trait, type, fn)                   \
  template <>                                                \
  struct quon::core::fmt::traits::trait<type> {              \
    static constexpr ::quon::core::fmt::FormatFn FN = (fn); \
  };
