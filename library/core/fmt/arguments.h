// The pre-compiled format record `Arguments` and its sub-records.
//
// The compiler turns each format string into one `Arguments` on the caller's stack: the
// literal pieces between placeholders, the values with their formatting functions, and
// (only when some placeholder has options) one `ArgumentSpec` per placeholder. These are
// a binary interface with compiled programs on i686; every size and offset is checked
// below. The library only reads them.
//
// C++ code should not build records by hand: `core::fmt::format_args::Args<"...">`
// (core/fmt/format_args.h) makes exactly this record from a format string during
// compilation and rejects a malformed string or mismatched arguments there. By hand it is
//
//   static const Str pieces[] = {"hello, "_s, "!\n"_s};
//   FormatArgument args[] = {FormatArgument::from_value(&name, &display_str)};
//   Arguments a = Arguments::new_v1(pieces, args);
//   core::fmt::write(core::fmt::as_write(sink), &a);
//
// and these are the rules the engine relies on without checking them (a record that
// breaks one reads out of bounds or calls through a garbage pointer; nothing reports it):
// - Without specs, placeholder i formats argument i with the default options; there are
//   at least as many pieces as arguments (piece i comes before argument i); one more
//   piece is the trailing text, and any after it are ignored. A count entry cannot be
//   used without specs (it would be called as a formatting function).
// - With specs, placeholder i is `specs[i]`, piece i comes before it, and there are
//   at least as many pieces as specs. `position` and every `CountSpec::arg_index` must
//   be below `args_len`; `position` must name a value entry (`from_value`) and
//   `arg_index` a count entry (`from_count`).
// - `flags` is the complete flag word (names in `core::fmt::flags`, formatter.h):
//   fill character in bits 0-20, sign, alternate, zero-pad and the Debug-hexadecimal
//   bits, then `WIDTH` and `PRECISION`, the alignment in bits 29-30 and `ALWAYS_SET`
//   in bit 31. Start from `flags::DEFAULT` (fill ' ', alignment not given, bit 31 set):
//   compiled code always sets bit 31, the engine never tests it, and formatting
//   functions receive the word unchanged.
// - Alignment is a two-bit number, not a set of bits: 0 Left, 1 Right, 2 Center and
//   3 "not given" (`Alignment::Unknown`), which lets each type choose (text left,
//   numbers right). So 0 is an explicit left alignment; use `flags::align(a)`.
// - A width or precision takes effect only when both its flag bit (`WIDTH`,
//   `PRECISION`) is set and its `CountSpec` gives the number: `Is` with the literal,
//   `Param` with the index of a count entry, or `Implied` (0). The count without the bit
//   is ignored; the bit with `Implied` means a width or precision of 0.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/option.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt {

class Formatter;

// The one-byte result of every formatting operation: 0 success, 1 failure (the unit
// error `core::fmt::Error`: the sink refused the text). Never used for bad data.
enum class Result : u8 { Ok = 0, Err = 1 };

// The unit error type, for its Display and Debug implementations.
struct Error {};

using FormatFn = Result (*)(const void* value, Formatter* f);

// One argument: a value with its formatting function, or a count (value pointer 0, the
// count in the low 16 bits of the second word).
struct FormatArgument {
  const void* value;
  union {
    FormatFn formatter;
    usize count;
  };

  static FormatArgument from_value(const void* v, FormatFn f) {
    FormatArgument a;
    a.value = v;
    a.formatter = f;
    return a;
  }
  static FormatArgument from_count(u16 n) {
    FormatArgument a;
    a.value = nullptr;
    a.count = n;
    return a;
  }
  bool is_count() const { return value == nullptr; }
};
static_assert(sizeof(FormatArgument) == 8);
static_assert(offsetof(FormatArgument, value) == 0 && offsetof(FormatArgument, formatter) == 4);

enum class CountTag : u16 { Is = 0, Param = 1, Implied = 2 };

// Width or precision of a placeholder: a literal, a count argument, or implied (0).
struct CountSpec {
  CountTag tag;
  u16 literal;
  u32 arg_index;
};
static_assert(sizeof(CountSpec) == 8);
static_assert(offsetof(CountSpec, tag) == 0 && offsetof(CountSpec, literal) == 2 &&
              offsetof(CountSpec, arg_index) == 4);

struct ArgumentSpec {
  CountSpec precision;
  CountSpec width;
  u32 position;
  u32 flags;  // the complete flag word of FormattingOptions
};
static_assert(sizeof(ArgumentSpec) == 24);
static_assert(offsetof(ArgumentSpec, precision) == 0 && offsetof(ArgumentSpec, width) == 8 &&
              offsetof(ArgumentSpec, position) == 16 && offsetof(ArgumentSpec, flags) == 20);

struct Arguments {
  const Str* pieces;
  usize pieces_len;
  const FormatArgument* args;
  usize args_len;
  const ArgumentSpec* specs;  // null when every placeholder uses default options in order
  usize specs_len;

  // Pieces and arguments in order, default options.
  template <usize P, usize A>
  static constexpr Arguments new_v1(const Str (&p)[P], const FormatArgument (&a)[A]) {
    return Arguments{p, P, a, A, nullptr, 0};
  }
  template <usize P, usize A, usize S>
  static constexpr Arguments new_v1_formatted(const Str (&p)[P], const FormatArgument (&a)[A],
                                              const ArgumentSpec (&s)[S]) {
    return Arguments{p, P, a, A, s, S};
  }
  // A record of one literal piece.
  static constexpr Arguments new_const(const Str* one_piece) {
    return Arguments{one_piece, 1, nullptr, 0, nullptr, 0};
  }

  // One piece and no arguments: that piece; no pieces and no arguments: the empty text;
  // otherwise nothing.
  QUON_EXPORT Option<Str> as_literal() const;

  // Initial capacity for rendering into a new string.
  usize capacity_hint() const;
};
static_assert(sizeof(Arguments) == 24);
static_assert(offsetof(Arguments, pieces) == 0 && offsetof(Arguments, pieces_len) == 4 &&
              offsetof(Arguments, args) == 8 && offsetof(Arguments, args_len) == 12 &&
              offsetof(Arguments, specs) == 16 && offsetof(Arguments, specs_len) == 20);
static_assert(::std::is_trivially_copyable_v<Arguments>);

}  // namespace quon::core::fmt
