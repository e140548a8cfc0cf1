// `Option<T>`: a value that may be absent, stored inline (no heap).
//
// Used wherever the library returns "a value or nothing": `Arguments::as_literal`, the
// width and precision queries of a `Formatter`, lookups. Holds non-trivial types too; the
// value's destructor runs when the option is destroyed or reset.
//
//   Option<Str> lit = args.as_literal();
//   if (lit.is_some()) use(*lit);
//   usize w = f.width().unwrap_or(0);
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/types.h"

namespace quon::core::option {

struct NoneT {
  explicit constexpr NoneT(int) {}
};
inline constexpr NoneT None{0};

template <class T>
class Option {
 public:
  constexpr Option() : some_(false), empty_() {}
  constexpr Option(NoneT) : some_(false), empty_() {}
  constexpr Option(T v) : some_(true), value_(::std::move(v)) {}

  constexpr Option(const Option& o) requires ::std::is_trivially_copy_constructible_v<T> = default;
  constexpr Option(const Option& o) : some_(o.some_), empty_() {
    if (some_) ::new (&value_) T(o.value_);
  }
  constexpr Option(Option&& o) requires ::std::is_trivially_move_constructible_v<T> = default;
  constexpr Option(Option&& o) : some_(o.some_), empty_() {
    if (some_) ::new (&value_) T(::std::move(o.value_));
  }
  constexpr Option& operator=(const Option& o) requires ::std::is_trivially_copy_assignable_v<T> = default;
  constexpr Option& operator=(const Option& o) {
    if (this != &o) {
      reset();
      if (o.some_) emplace(o.value_);
    }
    return *this;
  }
  constexpr Option& operator=(Option&& o) requires ::std::is_trivially_move_assignable_v<T> = default;
  constexpr Option& operator=(Option&& o) {
    if (this != &o) {
      reset();
      if (o.some_) emplace(::std::move(o.value_));
    }
    return *this;
  }
  constexpr ~Option() requires ::std::is_trivially_destructible_v<T> = default;
  // As for `Result`: a value whose destructor may panic lets that panic through.
  constexpr ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

  constexpr bool is_some() const { return some_; }
  constexpr bool is_none() const { return !some_; }
  constexpr explicit operator bool() const { return some_; }

  // Unchecked access; check `is_some()` first.
  constexpr T& operator*() { return value_; }
  constexpr const T& operator*() const { return value_; }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }

  constexpr T unwrap_or(T fallback) const { return some_ ? value_ : fallback; }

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

}  // namespace quon::core::option

namespace quon {
using core::option::None;
using core::option::Option;
}  // namespace quon
