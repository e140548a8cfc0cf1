// `Option<T>`: a value that may be absent, stored inline (no heap).
//
// Used wherever the library returns "a value or nothing": `Arguments::as_literal`, the
// width and precision queries of a `Formatter`, lookups. Holds non-trivial types too; the
// value's destructor runs when the option is destroyed or reset.
//
//   Option<Str> lit = args.as_literal();
//   if (lit.is_some()) use(*lit);
//   usize w = f.width().unwrap_or(0);
//   usize n = parse(text).expect("a count");   // panics at this line when absent
//
// `unwrap`, `expect` and `map` follow the value category: on an lvalue they give a
// reference to the value (or map a const reference), on an rvalue they move it out. The
// panics of `unwrap` and `expect` report the caller's position (`QUON_CALLER`).
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/export.h"
#include "core/panic/caller.h"
#include "core/types.h"

namespace quon::core::option {

// The unwrapping panics with the caller's position in parts (declared with the others in
// core/option/unwrap_failed.h).
[[noreturn, gnu::cold]] QUON_EXPORT void unwrap_failed_at(const char* file, u32 line, u32 col);
[[noreturn, gnu::cold]] QUON_EXPORT void expect_failed_at(const char* message, usize len,
                                                          const char* file, u32 line, u32 col);

namespace detail {
// An `expect` message, a `Str` or a string literal, as pointer and length.
template <class M>
[[noreturn, gnu::cold, gnu::noinline]] void expect_failed(const M& message, panic::Caller c) {
  if constexpr (::std::is_array_v<M>)
    expect_failed_at(message, sizeof(M) - 1, c.file_name(), c.line(), c.column());
  else
    expect_failed_at(message.ptr, message.len, c.file_name(), c.line(), c.column());
}
}  // namespace detail

struct NoneT {
  explicit constexpr NoneT(int) {}
};
inline constexpr NoneT None{0};

namespace detail {

// The storage of an `Option<T>` and its special members, in three layers chosen by T's
// traits: destruction, then copy and move construction, then copy and move assignment.
// Each layer is trivial exactly when T's operations are, so an option of a trivial type is
// itself trivially copyable and is passed and returned in registers or on the stack by
// value, whichever compiler built the caller. Layers rather than constrained special
// members, because compilers that do not choose among constrained destructors and copies
// (clang before 16) would otherwise see a deleted destructor or a non-trivial copy, and so
// a different calling convention from the library's.
struct InPlace {};

template <class T, bool = ::std::is_trivially_destructible_v<T>>
struct Storage {
  constexpr Storage() : some_(false), empty_() {}
  template <class... A>
  constexpr explicit Storage(InPlace, A&&... a) : some_(true), value_(::std::forward<A>(a)...) {}

  // Without a value the storage holds zero bytes rather than nothing, so that copying an
  // empty option copies defined bytes (and the compiler sees no read of uninitialised
  // memory when the copy is the trivial one).
  struct Empty {
    unsigned char bytes[sizeof(T)]{};
  };
  bool some_;
  union {
    Empty empty_;
    T value_;
  };
};

template <class T>
struct Storage<T, false> {
  constexpr Storage() : some_(false), empty_() {}
  template <class... A>
  constexpr explicit Storage(InPlace, A&&... a) : some_(true), value_(::std::forward<A>(a)...) {}
  Storage(const Storage&) = default;
  Storage(Storage&&) = default;
  Storage& operator=(const Storage&) = default;
  Storage& operator=(Storage&&) = default;
  // As for `Result`: a value whose destructor may panic lets that panic through.
  constexpr ~Storage() noexcept(::std::is_nothrow_destructible_v<T>) {
    if (some_) value_.~T();
  }

  struct Empty {
    unsigned char bytes[sizeof(T)]{};
  };
  bool some_;
  union {
    Empty empty_;
    T value_;
  };
};

template <class T, bool = ::std::is_trivially_copy_constructible_v<T> &&
                          ::std::is_trivially_move_constructible_v<T>>
struct Construct : Storage<T> {
  using Storage<T>::Storage;
};

template <class T>
struct Construct<T, false> : Storage<T> {
  using Storage<T>::Storage;
  Construct() = default;
  // The flag is set once the value exists: should T's copy panic, the layer below must
  // not destroy a value that was never made.
  constexpr Construct(const Construct& o) : Storage<T>() {
    if (o.some_) {
      ::new (&this->value_) T(o.value_);
      this->some_ = true;
    }
  }
  constexpr Construct(Construct&& o) : Storage<T>() {
    if (o.some_) {
      ::new (&this->value_) T(::std::move(o.value_));
      this->some_ = true;
    }
  }
  Construct& operator=(const Construct&) = default;
  Construct& operator=(Construct&&) = default;
};

// Assigning bytes is right only when making and destroying a value are bytes too: an
// option assigned over an empty one gains a value, and one assigned over a full one may
// lose it, so T's assignment alone being trivial is not enough.
template <class T, bool = ::std::is_trivially_copy_assignable_v<T> &&
                          ::std::is_trivially_move_assignable_v<T> &&
                          ::std::is_trivially_copy_constructible_v<T> &&
                          ::std::is_trivially_move_constructible_v<T> &&
                          ::std::is_trivially_destructible_v<T>>
struct Assign : Construct<T> {
  using Construct<T>::Construct;
};

template <class T>
struct Assign<T, false> : Construct<T> {
  using Construct<T>::Construct;
  Assign() = default;
  Assign(const Assign&) = default;
  Assign(Assign&&) = default;
  constexpr Assign& operator=(const Assign& o) {
    if (this != &o) {
      clear();
      if (o.some_) fill(o.value_);
    }
    return *this;
  }
  constexpr Assign& operator=(Assign&& o) {
    if (this != &o) {
      clear();
      if (o.some_) fill(::std::move(o.value_));
    }
    return *this;
  }

 private:
  constexpr void clear() {
    if (this->some_) {
      if constexpr (!::std::is_trivially_destructible_v<T>) this->value_.~T();
      this->some_ = false;
    }
  }
  template <class U>
  constexpr void fill(U&& v) {
    ::new (&this->value_) T(::std::forward<U>(v));
    this->some_ = true;
  }
};

}  // namespace detail

template <class T>
class Option : private detail::Assign<T> {
  using Base = detail::Assign<T>;

 public:
  constexpr Option() : Base() {}
  constexpr Option(NoneT) : Base() {}
  constexpr Option(T v) : Base(detail::InPlace{}, ::std::move(v)) {}

  constexpr bool is_some() const { return some_; }
  constexpr bool is_none() const { return !some_; }
  constexpr explicit operator bool() const { return some_; }

  // Unchecked access; check `is_some()` first.
  constexpr T& operator*() { return value_; }
  constexpr const T& operator*() const { return value_; }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }

  constexpr T unwrap_or(T fallback) const { return some_ ? value_ : fallback; }

  // The value; panics "called `Option::unwrap()` on a `None` value" without one.
  T& unwrap(panic::Caller caller = QUON_CALLER) & {
    if (!some_) [[unlikely]]
      unwrap_failed_at(caller.file_name(), caller.line(), caller.column());
    return value_;
  }
  const T& unwrap(panic::Caller caller = QUON_CALLER) const& {
    if (!some_) [[unlikely]]
      unwrap_failed_at(caller.file_name(), caller.line(), caller.column());
    return value_;
  }
  T unwrap(panic::Caller caller = QUON_CALLER) && {
    if (!some_) [[unlikely]]
      unwrap_failed_at(caller.file_name(), caller.line(), caller.column());
    return ::std::move(value_);
  }

  // The value; panics with `message` (a `Str` or a string literal) without one.
  template <class M>
  T& expect(const M& message, panic::Caller caller = QUON_CALLER) & {
    if (!some_) [[unlikely]] detail::expect_failed(message, caller);
    return value_;
  }
  template <class M>
  const T& expect(const M& message, panic::Caller caller = QUON_CALLER) const& {
    if (!some_) [[unlikely]] detail::expect_failed(message, caller);
    return value_;
  }
  template <class M>
  T expect(const M& message, panic::Caller caller = QUON_CALLER) && {
    if (!some_) [[unlikely]] detail::expect_failed(message, caller);
    return ::std::move(value_);
  }

  // `f` applied to the value, or none.
  template <class F>
  auto map(F&& f) const& -> Option<::std::remove_cvref_t<decltype(f(::std::declval<const T&>()))>> {
    if (!some_) return NoneT{0};
    return ::std::forward<F>(f)(value_);
  }
  template <class F>
  auto map(F&& f) && -> Option<::std::remove_cvref_t<decltype(f(::std::declval<T&&>()))>> {
    if (!some_) return NoneT{0};
    return ::std::forward<F>(f)(::std::move(value_));
  }

  // Moves the value out, leaving the option empty.
  constexpr Option take() {
    Option out(::std::move(*this));
    reset();
    return out;
  }

  template <class... A>
  constexpr T& emplace(A&&... a) {
    reset();
    ::new (&value_) T(::std::forward<A>(a)...);
    some_ = true;
    return value_;
  }

  constexpr void reset() {
    if (some_) {
      if constexpr (!::std::is_trivially_destructible_v<T>) value_.~T();
      some_ = false;
    }
  }

 private:
  using Base::some_;
  using Base::value_;
};

// Programs built by another compiler than the library's pass options of trivial types the
// same way the library does: by value, as plain bytes.
static_assert(::std::is_trivially_copyable_v<Option<u32>> && sizeof(Option<u32>) == 8);

}  // namespace quon::core::option

namespace quon {
using core::option::None;
using core::option::Option;
}  // namespace quon
