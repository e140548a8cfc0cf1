// `CowStr`: text that is either borrowed from the caller or owned (a `String`).
//
// Conversions that usually need no copy return it: lossy decoding borrows valid input as
// it is and allocates only when it has to replace something.
//
//   CowStr t = String::from_utf8_lossy(bytes);
//   Str s = t.as_str();   bool copied = t.is_owned();
#pragma once

#include <utility>

#include "alloc/string.h"
#include "core/slice.h"
#include "core/str.h"

namespace quon::alloc::borrow {

class CowStr {
 public:
  static CowStr borrowed(Str s) { return CowStr(s); }
  static CowStr owned(string::String s) { return CowStr(::std::move(s)); }

  CowStr(CowStr&&) noexcept = default;
  CowStr& operator=(CowStr&&) noexcept = default;

  bool is_owned() const { return owned_; }
  bool is_borrowed() const { return !owned_; }
  Str as_str() const { return owned_ ? string_.as_str() : borrowed_; }
  // The text as an owned string (a copy when it was borrowed).
  string::String into_owned() && {
    return owned_ ? ::std::move(string_) : string::String::from(borrowed_);
  }

 private:
  explicit CowStr(Str s) : borrowed_(s), owned_(false) {}
  explicit CowStr(string::String s) : string_(::std::move(s)), borrowed_{nullptr, 0}, owned_(true) {}

  string::String string_;
  Str borrowed_;
  bool owned_;
};

}  // namespace quon::alloc::borrow
