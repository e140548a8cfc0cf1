// `RefCell<T>`: a value that code holding only a shared reference may still change, with
// the borrow rules checked while the program runs instead of by the compiler. The state
// word counts shared borrows (positive) or marks the one mutable borrow (-1); breaking the
// rules panics ("RefCell already borrowed"). Used where a lock hands out shared access but
// one holder at a time must change the value (the standard output's line buffer, under a
// lock the holding thread may take again). Not for sharing between threads by itself.
//
//   constinit RefCell<Counter> cell;
//   { RefMut<Counter> c = cell.borrow_mut();  c->bump(); }
#pragma once

#include <type_traits>
#include <utility>

#include "core/cell/borrow_panics.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/types.h"

namespace quon::core::cell {

template <class T>
class RefCell;

template <class T>
class [[nodiscard]] RefMut {
 public:
  RefMut(RefMut&& o) noexcept : cell_(o.cell_) { o.cell_ = nullptr; }
  RefMut(const RefMut&) = delete;
  RefMut& operator=(const RefMut&) = delete;
  ~RefMut() {
    if (cell_ != nullptr) cell_->borrow_ = 0;
  }
  T& operator*() const { return cell_->value_; }
  T* operator->() const { return &cell_->value_; }

 private:
  friend class RefCell<T>;
  explicit RefMut(const RefCell<T>* c) : cell_(c) {}
  const RefCell<T>* cell_;
};

template <class T>
class RefCell {
 public:
  template <class... A>
  constexpr explicit RefCell(A&&... a) : value_(::std::forward<A>(a)...) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  // The one mutable borrow; panics while any borrow is out.
  RefMut<T> borrow_mut() const {
    if (borrow_ != 0) panic_already_borrowed(QUON_HERE);
    borrow_ = -1;
    return RefMut<T>(this);
  }
  // Like `borrow_mut`, but None instead of the panic.
  Option<RefMut<T>> try_borrow_mut() const {
    if (borrow_ != 0) return None;
    borrow_ = -1;
    return Option<RefMut<T>>(RefMut<T>(this));
  }
  bool is_borrowed() const { return borrow_ != 0; }
  T& get_mut() { return value_; }

 private:
  friend class RefMut<T>;
  mutable isize borrow_ = 0;
  mutable T value_;
};

}  // namespace quon::core::cell
