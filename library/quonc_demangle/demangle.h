// Readable names for symbols: `demangle` recognises the two schemes the compiler mangles
// names with (legacy "_ZN...E" and v0 "_R...") and Display prints the name as a reader
// would write it; anything else prints exactly as it came.
//
// Recognising is cheap and allocation-free: it validates the name and records where its
// pieces are (`Demangle` only points into the caller's text, which must outlive it). The
// readable text is produced while formatting, straight into the caller's formatter, never
// more than `MAX_SIZE` bytes of it (then "{size limit reached}" stands for the rest). The
// alternate flag ("{:#}") gives the short form, without the hash of legacy names and the
// disambiguators of v0 names. Text after the name is kept as a suffix when it looks like
// one the tools add (".cold", ".llvm.123abc"); an optimiser's ".llvm." and upper-case hex
// tail is cut off first.
//
//   Demangle d = quonc_demangle::demangle("_ZN3foo3bar17h0123456789abcdefE"_s);
//   FormatArgument a = FormatArgument::from_value(&d, &quonc_demangle::display_demangle);
//   // "foo::bar::h0123456789abcdef", or "foo::bar" with the alternate flag
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/str.h"
#include "core/types.h"
#include "quonc_demangle/legacy.h"
#include "quonc_demangle/v0.h"

namespace quon::quonc_demangle {

using core::option::Option;

// The most text the Display of a `Demangle` writes for the name itself.
inline constexpr usize MAX_SIZE = 1'000'000;

// Which scheme a name was recognised in, with that scheme's record of it.
struct DemangleStyle {
  enum class Kind : u8 { Legacy = 0, V0 = 1 };
  Kind kind;
  union {
    legacy::Demangle legacy;
    v0::Demangle v0;
  };
};
static_assert(sizeof(DemangleStyle) == 16 && offsetof(DemangleStyle, legacy) == 4);
static_assert(::std::is_trivially_copyable_v<DemangleStyle>);

struct Demangle {
  Option<DemangleStyle> style;  // none: the text is no mangled name (or not only one)
  Str original;                 // the text, without a cut-off optimiser suffix
  Str suffix;                   // what follows the name, printed as it stands
};
static_assert(sizeof(Demangle) == 36 && offsetof(Demangle, original) == 20 &&
              offsetof(Demangle, suffix) == 28);
static_assert(::std::is_trivially_copyable_v<Demangle>);

// What `try_demangle` answers for a text that is no mangled name.
struct TryDemangleError {};

// Never fails: a text that is no mangled name gives a `Demangle` without a style.
QUON_EXPORT Demangle demangle(Str s);
// The same, but a text that is no mangled name is an error.
QUON_EXPORT core::result::Result<Demangle, TryDemangleError> try_demangle(Str s);

// The readable name (short with the alternate flag) and the suffix; the text unchanged
// when there is no style. Fails only when the sink refuses a write.
QUON_EXPORT core::fmt::Result display_demangle(const void* d /* Demangle* */, core::fmt::Formatter* f);
// The same text as Display.
QUON_EXPORT core::fmt::Result debug_demangle(const void* d /* Demangle* */, core::fmt::Formatter* f);
// The name in its scheme's form, without a size limit.
QUON_EXPORT core::fmt::Result display_demangle_style(const void* s /* DemangleStyle* */,
                                                     core::fmt::Formatter* f);

}  // namespace quon::quonc_demangle
