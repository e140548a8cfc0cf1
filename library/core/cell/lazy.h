// `LazyCell<T, F>`: a value computed by `F` on first use, for one thread only (the
// thread-safe twin is `std::sync::LazyLock`). The function is consumed before it runs, so
// if it panics there is nothing left to retry with: the cell is poisoned and every later
// use panics "LazyCell instance has previously been poisoned". A function that forces its
// own cell meets the same panic, because the cell is poisoned while the function runs.
// Constant-initialised; trivially destructible when T and F are.
//
//   LazyCell<Table> table{[] { return build_table(); }};
//   const Table& t = table.force();
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/export.h"
#include "core/types.h"

namespace quon::core::cell::lazy {

[[noreturn, gnu::cold]] QUON_EXPORT void panic_poisoned();

template <class T, class F = T (*)()>
class LazyCell {
 public:
  constexpr explicit LazyCell(F f) : init_(::std::move(f)) {}
  LazyCell(const LazyCell&) = delete;
  LazyCell& operator=(const LazyCell&) = delete;
  constexpr ~LazyCell() requires(::std::is_trivially_destructible_v<T> &&
                                 ::std::is_trivially_destructible_v<F>) = default;
  ~LazyCell() {
    if (state_ == State::Init) value_.~T();
    else if (state_ == State::Uninit) init_.~F();
  }

  const T& force() {
    if (state_ != State::Init) initialize();
    return value_;
  }
  const T& operator*() { return force(); }
  const T* operator->() { return &force(); }

  // The value, or null while it has not been computed (never runs the function).
  const T* get() const { return state_ == State::Init ? &value_ : nullptr; }
  bool is_poisoned() const { return state_ == State::Poisoned; }

 private:
  enum class State : u8 { Uninit, Init, Poisoned };

  [[gnu::noinline]] void initialize() {
    if (state_ == State::Poisoned) panic_poisoned();
    F f = ::std::move(init_);
    init_.~F();
    state_ = State::Poisoned;
    ::new (&value_) T(f());
    state_ = State::Init;
  }

  State state_ = State::Uninit;
  union {
    F init_;
    T value_;
  };
};

}  // namespace quon::core::cell::lazy

namespace quon::core::cell {
using lazy::LazyCell;
}
