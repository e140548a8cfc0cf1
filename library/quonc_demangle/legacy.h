// The legacy symbol scheme: a nested name "_ZN" (or "ZN", "__ZN"), path elements each
// written as a decimal length and that many characters, then "E"; the compiler appends a
// hash element ("h" and hexadecimal digits) to every name.
//
// `demangle` only checks the shape and counts the elements; Display walks them again and
// prints them joined by "::", decoding the "$..$" escapes and ".." inside each element.
// With the alternate flag a trailing hash element is left out. The text after the closing
// "E" is handed back to the caller, who decides whether it is a suffix worth keeping.
//
//   Option<legacy::Parsed> p = legacy::demangle("_ZN3foo3barE"_s);   // 2 elements, rest ""
//   FormatArgument a = FormatArgument::from_value(&p->demangle, &legacy::display_demangle);
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::quonc_demangle::legacy {

using core::option::Option;

// A recognised legacy name: the text after the prefix (the elements start it) and the
// number of elements, all of which are known to be there.
struct Demangle {
  Str inner;
  usize elements;
};
static_assert(sizeof(Demangle) == 12 && offsetof(Demangle, elements) == 8);
static_assert(::std::is_trivially_copyable_v<Demangle>);

// The name and the text after its closing "E".
struct Parsed {
  Demangle demangle;
  Str rest;
};

// The legacy name at the start of s, or none when s is not one (wrong prefix, a byte
// outside ASCII after it, a missing or overflowing length, an element or the closing "E"
// missing at the end of the text).
Option<Parsed> demangle(Str s);

// The elements joined by "::"; the alternate flag leaves out a trailing hash element.
QUON_EXPORT core::fmt::Result display_demangle(const void* d /* Demangle* */, core::fmt::Formatter* f);

}  // namespace quon::quonc_demangle::legacy
