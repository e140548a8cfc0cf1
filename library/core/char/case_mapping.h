// The iterators a character's case conversion returns: `ToLowercase` and `ToUppercase`,
// both over a `CaseMappingIter` of the one to three characters of the mapping.
//
// The mapping comes from core::unicode::unicode_data::conversions; its first character is
// always yielded (U+0000 maps to itself), the U+0000 that pad the positions after it are
// not. Both ends can be taken from: `next` from the front, `next_back` from the back,
// until they meet. These types belong to the module `core::char` (namespace `char_`).
//
//   ToUppercase up = methods::to_uppercase(0xDF);      // ß
//   while (Option<u32> ch = up.next()) push(*ch);       // 'S', 'S'
#pragma once

#include <type_traits>

#include "core/option.h"
#include "core/types.h"
#include "core/unicode/unicode_data.h"

namespace quon::core::char_ {

class CaseMappingIter {
 public:
  explicit constexpr CaseMappingIter(unicode::unicode_data::conversions::CaseMapping m)
      : chars_{m.chars[0], m.chars[1], m.chars[2]},
        start_(0),
        end_(m.chars[2] != 0 ? 3 : m.chars[1] != 0 ? 2 : 1) {}

  constexpr Option<u32> next() {
    if (start_ == end_) return None;
    return chars_[start_++];
  }
  constexpr Option<u32> next_back() {
    if (start_ == end_) return None;
    return chars_[--end_];
  }
  // Characters not yet taken from either end.
  constexpr usize len() const { return end_ - start_; }

 private:
  u32 chars_[3];
  usize start_;
  usize end_;
};
static_assert(sizeof(CaseMappingIter) == 20 && ::std::is_trivially_copyable_v<CaseMappingIter>);

class ToLowercase {
 public:
  explicit constexpr ToLowercase(CaseMappingIter it) : it_(it) {}
  constexpr Option<u32> next() { return it_.next(); }
  constexpr Option<u32> next_back() { return it_.next_back(); }
  constexpr usize len() const { return it_.len(); }

 private:
  CaseMappingIter it_;
};

class ToUppercase {
 public:
  explicit constexpr ToUppercase(CaseMappingIter it) : it_(it) {}
  constexpr Option<u32> next() { return it_.next(); }
  constexpr Option<u32> next_back() { return it_.next_back(); }
  constexpr usize len() const { return it_.len(); }

 private:
  CaseMappingIter it_;
};
static_assert(sizeof(ToLowercase) == 20 && sizeof(ToUppercase) == 20);

}  // namespace quon::core::char_
