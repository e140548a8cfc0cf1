// `Result<T, E>`: the value of an operation that can fail in a recoverable way.
//
// Failures that the caller is expected to handle travel in a `Result` (the I/O error
// results of the OS layer, `TryReserveError` from fallible reservation); broken contracts
// panic instead, and unrecoverable runtime failures are fatal (see docs/ARCHITECTURE.md).
// Stored inline; `Unit` stands for "no value".
//
//   core::result::Result<Unit, TryReserveError> r = s.try_reserve(n);
//   if (r.is_err()) report(r.err());
//   return Ok(value);   return Err(error);
//   File f = File::open(path).expect("the settings file");   // panics here with the error
//
// `unwrap`, `expect`, `unwrap_or` and `map` follow the value category as `Option`'s do;
// `unwrap` and `expect` need the error's Debug (core/fmt/traits.h) and report the caller's
// position (`QUON_CALLER`).
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/dynamic.h"
#include "core/fmt/formatter.h"
#include "core/fmt/traits.h"
#include "core/panic/caller.h"
#include "core/panic/location.h"
#include "core/result/unwrap_failed.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::result {

namespace detail {
// The unwrap failure with the caller's position, built only here on the cold path.
[[noreturn, gnu::cold, gnu::noinline]] inline void unwrap_failed_at(Str message,
                                                                    fmt::DebugRef error,
                                                                    panic::Caller caller) {
  const panic::Location location{Str::from_cstr(caller.file_name()), caller.line(),
                                 caller.column()};
  unwrap_failed(message, error, &location);
}
template <class M>
constexpr Str message_of(const M& m) {
  if constexpr (::std::is_array_v<M>) return Str{m, sizeof(M) - 1};
  else return m;
}
inline constexpr Str UNWRAP_ERR = Str::lit("called `Result::unwrap()` on an `Err` value");
}  // namespace detail

struct Unit {
  constexpr bool operator==(const Unit&) const = default;
};

template <class T>
struct OkV {
  T value;
};
template <class E>
struct ErrV {
  E error;
};
template <class T>
constexpr OkV<::std::decay_t<T>> Ok(T&& v) {
  return {::std::forward<T>(v)};
}
constexpr OkV<Unit> Ok() { return {Unit{}}; }
template <class E>
constexpr ErrV<::std::decay_t<E>> Err(E&& e) {
  return {::std::forward<E>(e)};
}

namespace detail {

// The storage of a `Result<T, E>`, with a destructor only where T or E has one: a base
// chosen by the two types' traits rather than a constrained destructor, which compilers
// that do not choose among constrained destructors (clang before 16) take as deleted.
// The move is here too, so that a value whose move panics is never destroyed: the
// storage's destructor runs only once its constructor has finished.
template <class T, class E,
          bool = ::std::is_trivially_destructible_v<T> && ::std::is_trivially_destructible_v<E>>
struct Storage {
  template <class U>
  constexpr Storage(OkV<U>&& v) : ok_(true), value_(::std::move(v.value)) {}
  template <class U>
  constexpr Storage(ErrV<U>&& e) : ok_(false), error_(::std::move(e.error)) {}
  Storage(const Storage&) = default;
  constexpr Storage(Storage&& o) : ok_(o.ok_) {
    if (ok_)
      ::new (&value_) T(::std::move(o.value_));
    else
      ::new (&error_) E(::std::move(o.error_));
  }

  bool ok_;
  union {
    T value_;
    E error_;
  };
};

template <class T, class E>
struct Storage<T, E, false> {
  template <class U>
  constexpr Storage(OkV<U>&& v) : ok_(true), value_(::std::move(v.value)) {}
  template <class U>
  constexpr Storage(ErrV<U>&& e) : ok_(false), error_(::std::move(e.error)) {}
  Storage(const Storage&) = default;
  constexpr Storage(Storage&& o) : ok_(o.ok_) {
    if (ok_)
      ::new (&value_) T(::std::move(o.value_));
    else
      ::new (&error_) E(::std::move(o.error_));
  }
  // A value whose destructor may panic (an owned error object) keeps that possible here,
  // so the panic unwinds out of the result instead of stopping at a no-throw frame.
  constexpr ~Storage() noexcept(::std::is_nothrow_destructible_v<T> &&
                                ::std::is_nothrow_destructible_v<E>) {
    if (ok_) {
      if constexpr (!::std::is_trivially_destructible_v<T>) value_.~T();
    } else {
      if constexpr (!::std::is_trivially_destructible_v<E>) error_.~E();
    }
  }

  bool ok_;
  union {
    T value_;
    E error_;
  };
};

}  // namespace detail

template <class T, class E>
class [[nodiscard]] Result : private detail::Storage<T, E> {
  using Base = detail::Storage<T, E>;

 public:
  template <class U>
  constexpr Result(OkV<U>&& v) : Base(::std::move(v)) {}
  template <class U>
  constexpr Result(ErrV<U>&& e) : Base(::std::move(e)) {}

  constexpr Result(const Result& o) requires(::std::is_trivially_copy_constructible_v<T> &&
                                             ::std::is_trivially_copy_constructible_v<E>) = default;
  constexpr Result(Result&& o) : Base(static_cast<Base&&>(o)) {}
  Result& operator=(const Result&) = delete;

  constexpr bool is_ok() const { return ok_; }
  constexpr bool is_err() const { return !ok_; }

  // Unchecked access; check `is_ok()` / `is_err()` first.
  constexpr T& value() { return value_; }
  constexpr const T& value() const { return value_; }
  constexpr E& err() { return error_; }
  constexpr const E& err() const { return error_; }

  // The value; panics "called `Result::unwrap()` on an `Err` value: " and the error's
  // Debug otherwise.
  T& unwrap(panic::Caller caller = QUON_CALLER) & {
    if (!ok_) [[unlikely]] fail(detail::UNWRAP_ERR, caller);
    return value_;
  }
  const T& unwrap(panic::Caller caller = QUON_CALLER) const& {
    if (!ok_) [[unlikely]] fail(detail::UNWRAP_ERR, caller);
    return value_;
  }
  T unwrap(panic::Caller caller = QUON_CALLER) && {
    if (!ok_) [[unlikely]] fail(detail::UNWRAP_ERR, caller);
    return ::std::move(value_);
  }

  // The value; panics "<message>: " and the error's Debug otherwise.
  template <class M>
  T& expect(const M& message, panic::Caller caller = QUON_CALLER) & {
    if (!ok_) [[unlikely]] fail(detail::message_of(message), caller);
    return value_;
  }
  template <class M>
  const T& expect(const M& message, panic::Caller caller = QUON_CALLER) const& {
    if (!ok_) [[unlikely]] fail(detail::message_of(message), caller);
    return value_;
  }
  template <class M>
  T expect(const M& message, panic::Caller caller = QUON_CALLER) && {
    if (!ok_) [[unlikely]] fail(detail::message_of(message), caller);
    return ::std::move(value_);
  }

  // The value, or `fallback` for an error.
  T unwrap_or(T fallback) const& { return ok_ ? value_ : ::std::move(fallback); }
  T unwrap_or(T fallback) && { return ok_ ? ::std::move(value_) : ::std::move(fallback); }

  // `f` applied to the value; an error stays as it is.
  template <class F>
  auto map(F&& f) const& -> Result<::std::remove_cvref_t<decltype(f(::std::declval<const T&>()))>, E> {
    if (!ok_) return ErrV<E>{error_};
    return OkV<::std::remove_cvref_t<decltype(f(value_))>>{::std::forward<F>(f)(value_)};
  }
  template <class F>
  auto map(F&& f) && -> Result<::std::remove_cvref_t<decltype(f(::std::declval<T&&>()))>, E> {
    if (!ok_) return ErrV<E>{::std::move(error_)};
    return OkV<::std::remove_cvref_t<decltype(f(::std::move(value_)))>>{
        ::std::forward<F>(f)(::std::move(value_))};
  }

 private:
  using Base::error_;
  using Base::ok_;
  using Base::value_;

  [[noreturn]] void fail(Str message, panic::Caller caller) const {
    detail::unwrap_failed_at(message, fmt::traits::debug_ref(error_), caller);
  }
};

}  // namespace quon::core::result

// The short names every layer uses. `Result` itself is not among them: `quon::Result`
// would make `Result` ambiguous wherever `core::fmt` (whose `Result` is the formatting
// result) is also in scope, as in a program that says `using namespace quon;` and
// `using namespace quon::core::fmt;`. Write `core::Result<T, E>` (or
// `core::result::Result<T, E>`); code inside `quon::core` may say `Result`, which a program's
// `using namespace quon;` does not reach, and inside `core::fmt` the formatting result,
// declared nearer, wins as it should. (No alias goes into `quon::alloc` or `quon::std` here:
// declaring those namespaces in every translation unit would make `std::` ambiguous for a
// program that says `using namespace quon;`.)
namespace quon::core {
using result::Result;
}  // namespace quon::core

template <>
struct quon::core::fmt::traits::Debug<quon::core::result::Unit> {
  static constexpr FormatFn FN = &debug_unit;
};
// "Ok(<value Debug>)" / "Err(<error Debug>)".
template <class T, class E>
  requires(quon::core::fmt::traits::HAS<T, quon::core::fmt::traits::Trait::Debug> &&
           quon::core::fmt::traits::HAS<E, quon::core::fmt::traits::Trait::Debug>)
struct quon::core::fmt::traits::Debug<quon::core::result::Result<T, E>> {
  static Result fmt(const quon::core::result::Result<T, E>& r, Formatter* f) {
    if (r.is_ok()) return f->debug_tuple_field1_finish(Str::lit("Ok"), debug_ref(r.value()));
    return f->debug_tuple_field1_finish(Str::lit("Err"), debug_ref(r.err()));
  }
};

namespace quon {
using core::result::Err;
using core::result::Ok;
using core::result::Unit;
}  // namespace quon
