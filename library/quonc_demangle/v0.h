// The v0 symbol scheme: "_R" (or "R", "__R"), then a path in a compact grammar with
// back-references, generic arguments, types and constants, optionally followed by a second
// path (the instantiating library), which is never shown.
//
// There is no parse tree. `Printer` walks the grammar with a `Parser` over the symbol's
// bytes and prints as it goes; with no output it only validates, which is what `demangle`
// does, so a name is checked once when it is recognised and printed straight into the
// caller's formatter later. Validation checks that every back-reference points before
// itself but does not follow it (following is what printing does), so validating is linear
// in the length of the name even where printing would repeat a part many times. Nesting is
// bounded at `MAX_DEPTH` productions, back-references included.
//
// Printing never fails on a bad name: at the first parse error it writes "{invalid syntax}"
// or "{recursion limit reached}", and every production after it that would read writes "?".
// These pieces have no size limit of their own; the limit is the caller's (the Display of
// `quonc_demangle::Demangle` puts one in front of the formatter).
//
//   core::Result<v0::Parsed, v0::ParseError> p = v0::demangle("_RNvC3foo3bar"_s);
//   FormatArgument a = FormatArgument::from_value(&p.value().demangle, &v0::display_demangle);
//   // "foo::bar"
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::quonc_demangle::v0 {

// Deeper nesting than this is the recursion-limit error.
inline constexpr u32 MAX_DEPTH = 500;

// The outcome of a parser step; anything but Ok stops the parse.
enum class ParseStatus : u8 { Ok = 0, Invalid = 1, RecursedTooDeep = 2 };
// Why a name is not a v0 name.
using ParseError = ParseStatus;

// A recognised v0 name: the text after the prefix, up to the end of its path(s).
// Back-reference positions count from its first byte.
struct Demangle {
  Str inner;
};
static_assert(sizeof(Demangle) == 8 && ::std::is_trivially_copyable_v<Demangle>);

struct Parsed {
  Demangle demangle;
  Str rest;  // the text after the name
};

// An identifier: its ASCII part, and the Punycode-encoded rest when it has one (either may
// be empty, not both in a Punycode identifier).
struct Ident {
  Str ascii;
  Str punycode;
  bool is_empty() const { return ascii.is_empty() && punycode.is_empty(); }
};
static_assert(sizeof(Ident) == 16 && offsetof(Ident, punycode) == 8);
static_assert(::std::is_trivially_copyable_v<Ident>);

// A run of lower-case hexadecimal digits (its terminating "_" not included).
struct HexNibbles {
  Str nibbles;
  // The value when it fits in 64 bits (leading zeros do not count); none otherwise.
  bool try_parse_uint(u64* value) const;
};

// The symbol's bytes, the read position and the nesting depth. Steps that fail leave the
// parser where it stopped; the printer then stops using it.
struct Parser {
  Str sym;
  usize next;
  u32 depth;

  bool eat(u8 b) {
    if (next < sym.len && u8(sym[next]) == b) {
      ++next;
      return true;
    }
    return false;
  }
  // The next byte, or 0 at the end (0 never occurs in a name that passed the ASCII check
  // as anything the grammar accepts).
  u8 peek() const { return next < sym.len ? u8(sym[next]) : 0; }

  ParseStatus push_depth();
  void pop_depth() { --depth; }
  ParseStatus next_byte(u8* out);
  ParseStatus hex_nibbles(HexNibbles* out);
  // "_" is 0; otherwise base-62 digits (0-9, a-z, A-Z) and "_", the value plus 1.
  ParseStatus integer_62(u64* out);
  // Absent (0) unless the next byte is `tag`; then the number after it plus 1.
  ParseStatus opt_integer_62(u8 tag, u64* out);
  ParseStatus disambiguator(u64* out) { return opt_integer_62('s', out); }
  // An upper-case namespace letter, or 0 for a lower-case one.
  ParseStatus namespace_(u8* out);
  // The parser at the target of a back-reference (whose "B" was just read).
  ParseStatus backref(Parser* out);
  ParseStatus ident(Ident* out);
};

// Walks the grammar with a parser and prints into `out`; with no output (nullptr) it only
// validates. `status` is Ok until the first parse error and then keeps that error.
class Printer {
 public:
  Printer(Parser parser, core::fmt::Formatter* out) : parser_(parser), out_(out) {}

  core::fmt::Result print_path(bool in_value);
  ParseStatus status() const { return status_; }
  const Parser& parser() const { return parser_; }

 private:
  using Result = core::fmt::Result;

  Result print(Str s);
  Result print_char(u32 c);
  Result print_u64(u64 v);
  Result print_hex_u64(u64 v);
  Result print_ident(const Ident& ident);
  Result fail(ParseStatus why);
  Result invalid() { return fail(ParseStatus::Invalid); }
  bool eat(u8 b) { return status_ == ParseStatus::Ok && parser_.eat(b); }
  bool alternate() const;

  template <class F>
  Result skipping_printing(F&& f);
  template <class F>
  Result print_backref(F&& f);
  template <class F>
  Result in_binder(F&& f);
  template <class F>
  Result print_sep_list(F&& f, Str sep, usize* count);

  Result print_path_body(u8 tag, bool in_value);
  Result print_generic_arg();
  Result print_lifetime_from_index(u64 lt);
  Result print_type();
  Result print_type_body(u8 tag);
  Result print_fn_sig();
  Result print_dyn_trait();
  Result print_path_maybe_open_generics(bool* open);
  Result print_pat();
  Result print_const(bool in_value);
  Result print_const_body(u8 tag, bool in_value);
  Result print_const_uint(u8 ty_tag);
  Result print_const_str_literal();

  Parser parser_;
  ParseStatus status_ = ParseStatus::Ok;
  core::fmt::Formatter* out_;
  u64 bound_lifetime_depth_ = 0;
};

// The v0 name at the start of s: Ok with the name and the text after it, or why s is not
// one (Invalid also when the prefix or the first letter does not match).
core::result::Result<Parsed, ParseError> demangle(Str s);

// The first path of the name, in value context; the alternate flag leaves out the
// disambiguators of roots and the type names after integer constants.
QUON_EXPORT core::fmt::Result display_demangle(const void* d /* Demangle* */, core::fmt::Formatter* f);
// The identifier, its Punycode part decoded; "punycode{...}" when that part does not decode
// or decodes to more than 128 characters.
QUON_EXPORT core::fmt::Result display_ident(const void* ident /* Ident* */, core::fmt::Formatter* f);

}  // namespace quon::quonc_demangle::v0
