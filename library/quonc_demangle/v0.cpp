/*
 * Parses and prints v0 names with one recursive-descent `Printer`, whose productions read from a
 * `Parser` cursor and write as they go. `demangle` runs it without a formatter, which checks the
 * syntax and finds where the name ends; `display_demangle` runs the same productions again with
 * output. Parse failures live in the printer's `status_` and appear as text in the output, while
 * `Result::Err` is left for a sink that refuses a write. Back-references are followed only when
 * there is output, so a validated name can still turn out malformed while printing.
 */
#include "quonc_demangle/v0.h"

#include "core/char/methods.h"
#include "core/fmt/num.h"
#include "core/str/validations.h"
#include "quonc_demangle/v0/punycode.h"

namespace quon::quonc_demangle::v0 {

using core::fmt::Formatter;
using core::fmt::Result;

namespace {

// The subtraction is done in u32: a byte below the first letter wraps to a huge value, so one
// comparison checks both ends of the range.
bool is_upper(u8 b) { return b - u32('A') < 26; }
bool is_lower(u8 b) { return b - u32('a') < 26; }
bool is_digit(u8 b) { return b - u32('0') < 10; }

// The fixed names of the basic types, by tag letter; empty for any other letter.
Str basic_type(u8 tag) {
  switch (tag) {
    case 'a': return "i8"_s;
    case 'b': return "bool"_s;
    case 'c': return "char"_s;
    case 'd': return "f64"_s;
    case 'e': return "str"_s;
    case 'f': return "f32"_s;
    case 'h': return "u8"_s;
    case 'i': return "isize"_s;
    case 'j': return "usize"_s;
    case 'l': return "i32"_s;
    case 'm': return "u32"_s;
    case 'n': return "i128"_s;
    case 'o': return "u128"_s;
    case 'p': return "_"_s;
    case 's': return "i16"_s;
    case 't': return "u16"_s;
    case 'u': return "()"_s;
    case 'v': return "..."_s;
    case 'x': return "i64"_s;
    case 'y': return "u64"_s;
    case 'z': return "!"_s;
    default: return Str{nullptr, 0};
  }
}

// For these tags a constant is hexadecimal digits alone; for the signed ones below,
// `print_const_body` also accepts an "n" as minus sign in front of the digits.
bool is_unsigned_const_tag(u8 tag) {
  return tag == 'h' || tag == 't' || tag == 'm' || tag == 'y' || tag == 'o' || tag == 'j';
}
bool is_signed_const_tag(u8 tag) {
  return tag == 'a' || tag == 's' || tag == 'l' || tag == 'x' || tag == 'n' || tag == 'i';
}

// Does no checking of its own: the digits come from `hex_nibbles`, which admits only 0-9 and a-f.
u32 nibble_value(u8 b) { return is_digit(b) ? b - u32('0') : b - u32('a') + 10; }

// The characters of a string constant: bytes given as pairs of nibbles, which must form
// UTF-8. `next` answers a character, the end, or that the bytes are no UTF-8 (an odd
// number of nibbles counts as that too).
class StrLiteralChars {
 public:
  enum class Step { Char, End, Invalid };
  explicit StrLiteralChars(Str nibbles) : n_(nibbles) {}

  Step next(u32* c) {
    if (pos_ == n_.len) return Step::End;
    u8 buf[4];
    if (!byte(&buf[0])) return Step::Invalid;
    // The first byte alone decides how many bytes belong to the character; a width of 0 means that
    // it cannot start one.
    const usize width = core::str::validations::utf8_char_width(buf[0]);
    if (width == 0) return Step::Invalid;
    for (usize i = 1; i < width; ++i)
      if (!byte(&buf[i])) return Step::Invalid;
    // The whole group is validated before it is decoded, because `next_code_point` is dereferenced
    // without a check. The nibbles "c3a9" give the bytes C3 A9 and so U+00E9.
    if (core::str::validations::run_utf8_validation(buf, width).is_err()) return Step::Invalid;
    const u8* cursor = buf;
    *c = *core::str::validations::next_code_point(&cursor, buf + width);
    return Step::Char;
  }

 private:
  bool byte(u8* out) {
    // A single nibble left over ends up here, which is how an odd count is reported as invalid.
    if (n_.len - pos_ < 2) return false;
    *out = u8(nibble_value(u8(n_[pos_])) << 4 | nibble_value(u8(n_[pos_ + 1])));
    pos_ += 2;
    return true;
  }

  Str n_;
  usize pos_ = 0;
};

constexpr Str INVALID_SYNTAX = "{invalid syntax}"_s;
constexpr Str RECURSION_LIMIT = "{recursion limit reached}"_s;

}  // namespace

// Parser

bool HexNibbles::try_parse_uint(u64* value) const {
  // Leading zeros are skipped so that only significant digits count against the 16 that fit in 64
  // bits. "00ff" gives 255, and digits that are all zero, or absent, give 0. On false, `*value` is
  // left untouched.
  usize i = 0;
  while (i < nibbles.len && nibbles[i] == '0') ++i;
  if (nibbles.len - i > 16) return false;
  u64 v = 0;
  for (; i < nibbles.len; ++i) v = v << 4 | nibble_value(u8(nibbles[i]));
  *value = v;
  return true;
}

// Paths, types, constants, "O" patterns and back-references share this one count, which bounds the
// recursion. The count stays raised after a failure; that does no harm, because a failed parser is
// not read from again.
ParseStatus Parser::push_depth() {
  ++depth;
  return depth > MAX_DEPTH ? ParseStatus::RecursedTooDeep : ParseStatus::Ok;
}

ParseStatus Parser::next_byte(u8* out) {
  if (next == sym.len) return ParseStatus::Invalid;
  *out = u8(sym[next++]);
  return ParseStatus::Ok;
}

// Takes digits up to the closing "_", which is consumed but not part of the result: "2a_" gives
// "2a". A lone "_" gives an empty run, and upper-case digits are refused.
ParseStatus Parser::hex_nibbles(HexNibbles* out) {
  const usize start = next;
  for (;;) {
    u8 b;
    if (next_byte(&b) != ParseStatus::Ok) return ParseStatus::Invalid;
    if (b == '_') break;
    if (!is_digit(b) && b - u32('a') >= 6) return ParseStatus::Invalid;
  }
  out->nibbles = sym.sub(start, next - 1);
  return ParseStatus::Ok;
}

// Base 62 with the digits 0-9, a-z (10 to 35) and A-Z (36 to 61), closed by "_". The value is
// stored less one, so that a bare "_" can mean 0: "0_" is 1 and "10_" is 62 + 1 = 63. Anything
// that overflows 64 bits is invalid.
ParseStatus Parser::integer_62(u64* out) {
  if (eat('_')) {
    *out = 0;
    return ParseStatus::Ok;
  }
  u64 x = 0;
  for (;;) {
    u8 b;
    if (next_byte(&b) != ParseStatus::Ok) return ParseStatus::Invalid;
    if (b == '_') break;
    u32 d;
    if (is_digit(b)) {
      d = b - u32('0');
    } else if (is_lower(b)) {
      d = b - u32('a') + 10;
    } else if (is_upper(b)) {
      d = b - u32('A') + 36;
    } else {
      return ParseStatus::Invalid;
    }
    if (__builtin_mul_overflow(x, u64(62), &x) || __builtin_add_overflow(x, u64(d), &x))
      return ParseStatus::Invalid;
  }
  if (__builtin_add_overflow(x, u64(1), &x)) return ParseStatus::Invalid;
  *out = x;
  return ParseStatus::Ok;
}

// An absent tag means 0, so a present one has to start at 1 and adds one more to the number: with
// tag "G", "G_" gives 1 and "G0_" gives 2.
ParseStatus Parser::opt_integer_62(u8 tag, u64* out) {
  if (!eat(tag)) {
    *out = 0;
    return ParseStatus::Ok;
  }
  u64 x;
  if (integer_62(&x) != ParseStatus::Ok || __builtin_add_overflow(x, u64(1), &x))
    return ParseStatus::Invalid;
  *out = x;
  return ParseStatus::Ok;
}

// An upper-case letter is handed on because the printer shows it, as in "{closure#0}". A
// lower-case one becomes 0, which tells `print_path_body` to print an ordinary "::name".
ParseStatus Parser::namespace_(u8* out) {
  u8 b;
  if (next_byte(&b) != ParseStatus::Ok) return ParseStatus::Invalid;
  if (is_upper(b)) {
    *out = b;
  } else if (is_lower(b)) {
    *out = 0;
  } else {
    return ParseStatus::Invalid;
  }
  return ParseStatus::Ok;
}

// Expects the "B" to have been consumed already. Positions count from the start of `sym`, and the
// target must lie before the "B". The production found there can still run into this same "B"
// again, so the target parser inherits the depth plus one, and the depth limit ends such a loop.
ParseStatus Parser::backref(Parser* out) {
  const usize start = next - 1;  // the "B"
  u64 target;
  if (integer_62(&target) != ParseStatus::Ok || target >= start) return ParseStatus::Invalid;
  *out = Parser{sym, usize(target), depth};
  return out->push_depth();
}

ParseStatus Parser::ident(Ident* out) {
  const bool is_punycode = eat('u');
  u8 b;
  if (next_byte(&b) != ParseStatus::Ok || !is_digit(b)) return ParseStatus::Invalid;
  usize len = b - u32('0');
  // A leading 0 is the whole length; digits after it are not read as part of the number.
  if (len != 0) {
    while (is_digit(peek())) {
      if (__builtin_mul_overflow(len, usize(10), &len) ||
          __builtin_add_overflow(len, usize(peek() - u32('0')), &len))
        return ParseStatus::Invalid;
      ++next;
    }
  }
  // The optional "_" separates the length from a name that itself starts with a digit or "_":
  // "2_1a" is the name "1a".
  eat('_');
  if (sym.len - next < len) return ParseStatus::Invalid;
  const Str bytes = sym.sub(next, next + len);
  next += len;
  if (!is_punycode) {
    *out = Ident{bytes, Str{bytes.ptr + bytes.len, 0}};
    return ParseStatus::Ok;
  }
  // The last "_" separates the plain characters from the encoded ones: "abc_xyz" gives "abc" and
  // "xyz". Without any "_" everything is encoded.
  usize split = bytes.len;
  while (split > 0 && bytes[split - 1] != '_') --split;
  if (split == 0) {
    *out = Ident{Str{bytes.ptr, 0}, bytes};
  } else {
    *out = Ident{bytes.sub(0, split - 1), bytes.sub(split, bytes.len)};
  }
  // An empty `punycode` is how `display_ident` recognises a plain name, so a name marked as
  // encoded must not end up with one.
  if (out->punycode.is_empty()) return ParseStatus::Invalid;
  return ParseStatus::Ok;
}

// Printer

// One parser step of a production. Once the parser has failed, the production prints "?"
// instead of reading; a step that fails now records why and prints it, where the damage
// starts.
#define QUON_V0_PARSE(step)                                           \
  do {                                                                \
    if (status_ != ParseStatus::Ok) return print("?"_s);              \
    if (ParseStatus s_ = parser_.step; s_ != ParseStatus::Ok) return fail(s_); \
  } while (0)

// Passes on sink failures only. A production whose parsing failed has printed that and returned
// Ok, so its caller carries on and still prints its closing brackets.
#define QUON_V0_TRY(expr) \
  do {                    \
    if ((expr) != Result::Ok) return Result::Err; \
  } while (0)

// A null `out_` means validating or skipping: the productions run as usual and nothing is written.
Result Printer::print(Str s) {
  if (out_ == nullptr || s.is_empty()) return Result::Ok;
  return out_->write_str(s);
}

Result Printer::print_char(u32 c) {
  if (out_ == nullptr) return Result::Ok;
  return out_->write_char(c);
}

Result Printer::print_u64(u64 v) {
  if (out_ == nullptr) return Result::Ok;
  char buf[core::fmt::num::FORMAT_INTO_BUF];
  return out_->write_str(core::fmt::num::u64_format_into(v, buf));
}

// Fills the buffer from its end; 16 digits are enough for 64 bits. The loop body runs once even
// for 0, which therefore prints as "0".
Result Printer::print_hex_u64(u64 v) {
  if (out_ == nullptr) return Result::Ok;
  char buf[16];
  usize i = sizeof buf;
  do {
    buf[--i] = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v != 0);
  return out_->write_str(Str{buf + i, sizeof buf - i});
}

Result Printer::print_ident(const Ident& ident) {
  if (out_ == nullptr) return Result::Ok;
  return display_ident(&ident, out_);
}

bool Printer::alternate() const { return out_ != nullptr && out_->alternate(); }

// Only the first failure sets `status_` and prints its reason; later ones print "?".
Result Printer::fail(ParseStatus why) {
  if (status_ != ParseStatus::Ok) return print("?"_s);
  status_ = why;
  return print(why == ParseStatus::RecursedTooDeep ? RECURSION_LIMIT : INVALID_SYNTAX);
}

// Runs f with no output (a part the name has but the reader does not need). A parse error
// inside it is printed once the output is back, since nothing was printed while skipping.
template <class F>
Result Printer::skipping_printing(F&& f) {
  Formatter* const saved = out_;
  // Tells a failure that begins inside f from an older one, whose message is already in the
  // output.
  const bool was_ok = status_ == ParseStatus::Ok;
  out_ = nullptr;
  // The result can be ignored: without output no write can be refused, and parse failures are
  // found in `status_`.
  f();
  out_ = saved;
  if (was_ok && status_ != ParseStatus::Ok)
    return print(status_ == ParseStatus::RecursedTooDeep ? RECURSION_LIMIT : INVALID_SYNTAX);
  return Result::Ok;
}

// A back-reference to an earlier production: printing follows it and then resumes after
// it; validating checks only where it points.
template <class F>
Result Printer::print_backref(F&& f) {
  Parser target;
  QUON_V0_PARSE(backref(&target));
  // Without output the jump is not made, so validation never rereads earlier text. Whether the
  // target holds a fitting production is found out only while printing.
  if (out_ == nullptr) return Result::Ok;
  const Parser saved = parser_;
  parser_ = target;
  QUON_V0_TRY(f());
  // Restoring the saved parser also restores its depth, so no `pop_depth` is needed for the one
  // `backref` added. After a failure the position no longer matters.
  if (status_ == ParseStatus::Ok) parser_ = saved;
  return Result::Ok;
}

// A binder of lifetimes ("G" and their count) around f: the lifetimes are named
// "for<'a, 'b, ...> " and count towards the depth that lifetime indices are taken from.
template <class F>
Result Printer::in_binder(F&& f) {
  u64 bound;
  QUON_V0_PARSE(opt_integer_62('G', &bound));
  const u64 saved = bound_lifetime_depth_;
  if (bound > 0) {
    u64 total;
    if (__builtin_add_overflow(saved, bound, &total)) return invalid();
    // The count comes from the symbol and may be enormous. With nothing to print it is added in
    // one step instead of being looped over.
    if (out_ == nullptr) {
      bound_lifetime_depth_ = total;
    } else {
      QUON_V0_TRY(print("for<"_s));
      for (u64 i = 0; i < bound; ++i) {
        if (i > 0) QUON_V0_TRY(print(", "_s));
        // The depth rises before each name is printed, so index 1 always means the lifetime just
        // added: the first prints as 'a, the second as 'b.
        ++bound_lifetime_depth_;
        QUON_V0_TRY(print_lifetime_from_index(1));
      }
      QUON_V0_TRY(print("> "_s));
    }
  }
  const Result r = f();
  // The lifetimes are in scope only within f; what is read after the binder counts from the outer
  // depth again.
  bound_lifetime_depth_ = saved;
  return r;
}

// Productions up to "E", separated by sep; *count (when given) is how many there were.
template <class F>
Result Printer::print_sep_list(F&& f, Str sep, usize* count) {
  usize i = 0;
  // The status check is what ends a list whose "E" is missing: at the end of the text f fails on
  // its next byte, and without the check the loop would never stop.
  while (status_ == ParseStatus::Ok && !parser_.eat('E')) {
    if (i > 0) QUON_V0_TRY(print(sep));
    QUON_V0_TRY(f());
    ++i;
  }
  if (count != nullptr) *count = i;
  return Result::Ok;
}

// `in_value` says that the path stands where an expression is expected, so generic arguments need
// "::" in front: "foo::<u8>" instead of "foo<u8>". `display_demangle` starts with true. The depth
// goes up before the tag is read and comes down again only when the body returns Ok.
Result Printer::print_path(bool in_value) {
  QUON_V0_PARSE(push_depth());
  u8 tag;
  QUON_V0_PARSE(next_byte(&tag));
  QUON_V0_TRY(print_path_body(tag, in_value));
  parser_.pop_depth();
  return Result::Ok;
}

Result Printer::print_path_body(u8 tag, bool in_value) {
  switch (tag) {
    case 'C': {
      u64 dis;
      QUON_V0_PARSE(disambiguator(&dis));
      Ident name;
      QUON_V0_PARSE(ident(&name));
      QUON_V0_TRY(print_ident(name));
      // A crate's disambiguator is shown in hexadecimal, so 255 gives "foo[ff]". The alternate
      // form leaves it out, and so does a value of 0.
      if (out_ != nullptr && !alternate() && dis != 0) {
        QUON_V0_TRY(print("["_s));
        QUON_V0_TRY(print_hex_u64(dis));
        QUON_V0_TRY(print("]"_s));
      }
      return Result::Ok;
    }
    case 'N': {
      u8 ns;
      QUON_V0_PARSE(namespace_(&ns));
      // The enclosing path comes first in the symbol as well as in the output: "NvC3foo3bar"
      // prints "foo" from the inner "C3foo" and then "::bar".
      QUON_V0_TRY(print_path(in_value));
      u64 dis;
      QUON_V0_PARSE(disambiguator(&dis));
      Ident name;
      QUON_V0_PARSE(ident(&name));
      // Special namespaces always show their number, since the name may be empty: "::{closure#0}"
      // without a name, "::{closure:x#0}" with the name "x".
      if (ns != 0) {
        QUON_V0_TRY(print("::{"_s));
        if (ns == 'C') {
          QUON_V0_TRY(print("closure"_s));
        } else if (ns == 'S') {
          QUON_V0_TRY(print("shim"_s));
        } else {
          QUON_V0_TRY(print_char(ns));
        }
        if (!name.is_empty()) {
          QUON_V0_TRY(print(":"_s));
          QUON_V0_TRY(print_ident(name));
        }
        QUON_V0_TRY(print("#"_s));
        QUON_V0_TRY(print_u64(dis));
        return print("}"_s);
      }
      if (name.is_empty()) return Result::Ok;
      QUON_V0_TRY(print("::"_s));
      return print_ident(name);
    }
    case 'M':
    case 'X':
    case 'Y': {
      // "M" and "X" carry a path that is not shown, but it must be read to bring the cursor to the
      // type. "M" then prints "<T>", while "X" and "Y" print "<T as Trait>".
      if (tag != 'Y') {
        u64 dis;
        QUON_V0_PARSE(disambiguator(&dis));
        QUON_V0_TRY(skipping_printing([&] { return print_path(false); }));
      }
      QUON_V0_TRY(print("<"_s));
      QUON_V0_TRY(print_type());
      if (tag != 'M') {
        QUON_V0_TRY(print(" as "_s));
        QUON_V0_TRY(print_path(false));
      }
      return print(">"_s);
    }
    case 'I': {
      QUON_V0_TRY(print_path(in_value));
      if (in_value) QUON_V0_TRY(print("::"_s));
      QUON_V0_TRY(print("<"_s));
      QUON_V0_TRY(print_sep_list([&] { return print_generic_arg(); }, ", "_s, nullptr));
      return print(">"_s);
    }
    case 'B':
      return print_backref([&] { return print_path(in_value); });
    default:
      return invalid();
  }
}

// Lifetimes and constants have their own marker letters. Any other byte is left unread, because
// `print_type` needs it as its tag.
Result Printer::print_generic_arg() {
  if (eat('L')) {
    u64 lt;
    QUON_V0_PARSE(integer_62(&lt));
    return print_lifetime_from_index(lt);
  }
  if (eat('K')) return print_const(false);
  return print_type();
}

// Indices count outwards from the innermost binder, starting at 1, and names are given from the
// outermost inwards. With three lifetimes bound, index 1 is 'c and index 3 is 'a. From the 27th on
// the name is a number, "'_26". Index 0 is an unnamed lifetime. The check against the bound depth
// also keeps the subtraction from wrapping.
Result Printer::print_lifetime_from_index(u64 lt) {
  if (lt == 0) return print("'_"_s);
  if (lt > bound_lifetime_depth_) return invalid();
  const u64 depth = bound_lifetime_depth_ - lt;
  if (depth < 26) {
    QUON_V0_TRY(print("'"_s));
    return print_char(u32('a' + depth));
  }
  QUON_V0_TRY(print("'_"_s));
  return print_u64(depth);
}

Result Printer::print_type() {
  u8 tag;
  QUON_V0_PARSE(next_byte(&tag));
  const Str basic = basic_type(tag);
  // Basic types are leaves, so they return before the depth is raised.
  if (!basic.is_empty()) return print(basic);
  QUON_V0_PARSE(push_depth());
  QUON_V0_TRY(print_type_body(tag));
  parser_.pop_depth();
  return Result::Ok;
}

Result Printer::print_type_body(u8 tag) {
  switch (tag) {
    case 'R':
    case 'Q': {
      QUON_V0_TRY(print("&"_s));
      if (eat('L')) {
        u64 lt;
        QUON_V0_PARSE(integer_62(&lt));
        // Index 0 is left out altogether, giving "&u8" where any other index gives "&'a u8".
        if (lt != 0) {
          QUON_V0_TRY(print_lifetime_from_index(lt));
          QUON_V0_TRY(print(" "_s));
        }
      }
      if (tag != 'R') QUON_V0_TRY(print("mut "_s));
      return print_type();
    }
    case 'P':
    case 'O':
      QUON_V0_TRY(print(tag == 'P' ? "*const "_s : "*mut "_s));
      return print_type();
    case 'A':
    case 'S':
      QUON_V0_TRY(print("["_s));
      QUON_V0_TRY(print_type());
      // Only arrays carry a length, read as a constant: "Ahj4_" prints "[u8; 4usize]", or "[u8;
      // 4]" in the alternate form. "S" prints just "[u8]".
      if (tag == 'A') {
        QUON_V0_TRY(print("; "_s));
        QUON_V0_TRY(print_const(true));
      }
      return print("]"_s);
    case 'T': {
      QUON_V0_TRY(print("("_s));
      usize count;
      QUON_V0_TRY(print_sep_list([&] { return print_type(); }, ", "_s, &count));
      // A tuple of one element keeps its comma, "(u8,)", because "(u8)" would read as a type in
      // parentheses.
      if (count == 1) QUON_V0_TRY(print(","_s));
      return print(")"_s);
    }
    case 'F':
      return in_binder([&] { return print_fn_sig(); });
    case 'D': {
      QUON_V0_TRY(print("dyn "_s));
      QUON_V0_TRY(in_binder(
          [&] { return print_sep_list([&] { return print_dyn_trait(); }, " + "_s, nullptr); }));
      // The lifetime is a required part of the encoding, even when its index is 0 and nothing is
      // printed. It is read after the binder has closed, so its index cannot name a lifetime of
      // that binder.
      if (!eat('L')) return invalid();
      u64 lt;
      QUON_V0_PARSE(integer_62(&lt));
      if (lt == 0) return Result::Ok;
      QUON_V0_TRY(print(" + "_s));
      return print_lifetime_from_index(lt);
    }
    case 'W':
      QUON_V0_TRY(print_type());
      QUON_V0_TRY(print(" is "_s));
      return print_pat();
    case 'B':
      return print_backref([&] { return print_type(); });
    default:
      // A named type: the tag was the first byte of its path.
      --parser_.next;
      return print_path(false);
  }
}

Result Printer::print_fn_sig() {
  const bool is_unsafe = eat('U');
  bool has_abi = false;
  Str abi{};
  if (eat('K')) {
    has_abi = true;
    if (eat('C')) {
      abi = "C"_s;
    } else {
      Ident name;
      QUON_V0_PARSE(ident(&name));
      // A spelled-out ABI must be plain and not empty; an encoded name is refused because only
      // `name.ascii` is used below.
      if (name.ascii.is_empty() || !name.punycode.is_empty()) return invalid();
      abi = name.ascii;
    }
  }
  if (is_unsafe) QUON_V0_TRY(print("unsafe "_s));
  if (has_abi) {
    QUON_V0_TRY(print("extern \""_s));
    // The name's "-" are "_" in the symbol.
    usize from = 0;
    // The loop runs one step past the last character so that the final piece is printed too: "a_b"
    // writes "a", "-" and "b".
    for (usize i = 0; i <= abi.len; ++i) {
      if (i < abi.len && abi[i] != '_') continue;
      QUON_V0_TRY(print(abi.sub(from, i)));
      if (i < abi.len) QUON_V0_TRY(print("-"_s));
      from = i + 1;
    }
    QUON_V0_TRY(print("\" "_s));
  }
  QUON_V0_TRY(print("fn("_s));
  QUON_V0_TRY(print_sep_list([&] { return print_type(); }, ", "_s, nullptr));
  QUON_V0_TRY(print(")"_s));
  // A return type of "()" is left out, as it would be in source code.
  if (eat('u')) return Result::Ok;
  QUON_V0_TRY(print(" -> "_s));
  return print_type();
}

// `open` records whether a "<" is already waiting to be closed. Bindings then either continue that
// list, "Tr<u8, Item = u8>", or start their own, "Tr<Item = u8>".
Result Printer::print_dyn_trait() {
  bool open;
  QUON_V0_TRY(print_path_maybe_open_generics(&open));
  while (eat('p')) {
    QUON_V0_TRY(print(open ? ", "_s : "<"_s));
    open = true;
    Ident name;
    QUON_V0_PARSE(ident(&name));
    QUON_V0_TRY(print_ident(name));
    QUON_V0_TRY(print(" = "_s));
    QUON_V0_TRY(print_type());
  }
  if (open) QUON_V0_TRY(print(">"_s));
  return Result::Ok;
}

// A trait's path; with generic arguments the closing ">" is left to the caller (*open),
// which may add associated-type bindings inside the same brackets.
Result Printer::print_path_maybe_open_generics(bool* open) {
  *open = false;
  // `*open` has been cleared by now because `print_backref` does not call back when there is no
  // output, and the caller reads the flag regardless.
  if (eat('B')) {
    return print_backref([&] { return print_path_maybe_open_generics(open); });
  }
  // Generic arguments are handled here and not left to `print_path`, which would print the closing
  // ">" itself.
  if (eat('I')) {
    QUON_V0_TRY(print_path(false));
    QUON_V0_TRY(print("<"_s));
    QUON_V0_TRY(print_sep_list([&] { return print_generic_arg(); }, ", "_s, nullptr));
    *open = true;
    return Result::Ok;
  }
  return print_path(false);
}

Result Printer::print_pat() {
  u8 tag;
  QUON_V0_PARSE(next_byte(&tag));
  switch (tag) {
    case 'R':
      QUON_V0_TRY(print_const(false));
      QUON_V0_TRY(print("..="_s));
      return print_const(false);
    case 'O':
      // Alternatives can nest directly in one another without passing through a type or constant,
      // so they have to count their own depth.
      QUON_V0_PARSE(push_depth());
      QUON_V0_TRY(print_sep_list([&] { return print_pat(); }, " | "_s, nullptr));
      parser_.pop_depth();
      return Result::Ok;
    case 'N':
      return print("!null"_s);
    default:
      return invalid();
  }
}

Result Printer::print_const(bool in_value) {
  u8 tag;
  QUON_V0_PARSE(next_byte(&tag));
  QUON_V0_PARSE(push_depth());
  // Forms that are not a plain literal need braces where a type is expected.
  const bool string_ref = tag == 'R' && parser_.peek() == 'e';
  // A reference to a string prints as a plain literal and needs no braces; `string_ref` looks
  // ahead for that before the body consumes the "e". A back-reference gets none here either,
  // because the constant it leads to decides for itself.
  const bool braced = !in_value && (tag == 'e' || tag == 'A' || tag == 'T' || tag == 'V' ||
                                    ((tag == 'R' || tag == 'Q') && !string_ref));
  if (braced) QUON_V0_TRY(print("{"_s));
  QUON_V0_TRY(print_const_body(tag, in_value));
  if (braced) QUON_V0_TRY(print("}"_s));
  parser_.pop_depth();
  return Result::Ok;
}

Result Printer::print_const_body(u8 tag, bool in_value) {
  if (tag == 'p') return print("_"_s);
  if (is_unsigned_const_tag(tag)) return print_const_uint(tag);
  if (is_signed_const_tag(tag)) {
    // After the type tag, "n" is a minus sign: "ln2a_" prints "-42i32". As the tag itself, "n"
    // means i128.
    if (eat('n')) QUON_V0_TRY(print("-"_s));
    return print_const_uint(tag);
  }
  switch (tag) {
    case 'b': {
      HexNibbles h;
      QUON_V0_PARSE(hex_nibbles(&h));
      u64 v;
      if (!h.try_parse_uint(&v) || v > 1) return invalid();
      return print(v == 0 ? "false"_s : "true"_s);
    }
    case 'c': {
      HexNibbles h;
      QUON_V0_PARSE(hex_nibbles(&h));
      u64 v;
      // Surrogates and values above U+10FFFF are no characters. The check comes before the test
      // for output, so validation refuses them as well.
      if (!h.try_parse_uint(&v) || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return invalid();
      if (out_ == nullptr) return Result::Ok;
      return core::fmt::write_char_debug(u32(v), out_);
    }
    case 'e':
      // A bare "e" is the string itself and not a reference to it, hence the "*" before the
      // literal. The "Re" form below prints the literal alone.
      QUON_V0_TRY(print("*"_s));
      return print_const_str_literal();
    case 'R':
    case 'Q':
      if (tag == 'R' && eat('e')) return print_const_str_literal();
      QUON_V0_TRY(print(tag == 'R' ? "&"_s : "&mut "_s));
      return print_const(true);
    case 'A':
      QUON_V0_TRY(print("["_s));
      QUON_V0_TRY(print_sep_list([&] { return print_const(true); }, ", "_s, nullptr));
      return print("]"_s);
    case 'T': {
      QUON_V0_TRY(print("("_s));
      usize count;
      QUON_V0_TRY(print_sep_list([&] { return print_const(true); }, ", "_s, &count));
      if (count == 1) QUON_V0_TRY(print(","_s));
      return print(")"_s);
    }
    case 'V': {
      // The byte after the path gives the shape of the value: "Foo" for "U", "Foo(1u8)" for "T"
      // and "Foo { a: 1u8 }" for "S".
      QUON_V0_TRY(print_path(true));
      u8 kind;
      QUON_V0_PARSE(next_byte(&kind));
      switch (kind) {
        case 'U':
          return Result::Ok;
        case 'T':
          QUON_V0_TRY(print("("_s));
          QUON_V0_TRY(print_sep_list([&] { return print_const(true); }, ", "_s, nullptr));
          return print(")"_s);
        case 'S':
          QUON_V0_TRY(print(" { "_s));
          QUON_V0_TRY(print_sep_list(
              [&] {
                u64 dis;
                // A field's disambiguator is read only to reach the name; it is not printed.
                QUON_V0_PARSE(disambiguator(&dis));
                Ident name;
                QUON_V0_PARSE(ident(&name));
                QUON_V0_TRY(print_ident(name));
                QUON_V0_TRY(print(": "_s));
                return print_const(true);
              },
              ", "_s, nullptr));
          return print(" }"_s);
        default:
          return invalid();
      }
    }
    case 'B':
      return print_backref([&] { return print_const(in_value); });
    default:
      return invalid();
  }
}

Result Printer::print_const_uint(u8 ty_tag) {
  HexNibbles h;
  QUON_V0_PARSE(hex_nibbles(&h));
  u64 v;
  // Values of up to 64 bits print in decimal, "2a" as 42. Larger ones keep the symbol's own
  // hexadecimal digits after "0x", leading zeros included, so no 128-bit arithmetic is needed.
  if (h.try_parse_uint(&v)) {
    QUON_V0_TRY(print_u64(v));
  } else {
    QUON_V0_TRY(print("0x"_s));
    QUON_V0_TRY(print(h.nibbles));
  }
  if (out_ != nullptr && !alternate()) return print(basic_type(ty_tag));
  return Result::Ok;
}

// A string constant: checked whole first, so that bytes that are no UTF-8 print the error
// alone rather than after part of the text.
Result Printer::print_const_str_literal() {
  HexNibbles h;
  QUON_V0_PARSE(hex_nibbles(&h));
  u32 c;
  StrLiteralChars check(h.nibbles);
  StrLiteralChars::Step step;
  while ((step = check.next(&c)) == StrLiteralChars::Step::Char) {
  }
  if (step == StrLiteralChars::Step::Invalid) return invalid();
  if (out_ == nullptr) return Result::Ok;

  // Grapheme extenders are escaped so that a combining mark stays visible; inside double
  // quotes the single quote stands for itself.
  constexpr core::char_::methods::EscapeDebugExtArgs ESCAPES{true, false, true};
  QUON_V0_TRY(print("\""_s));
  StrLiteralChars chars(h.nibbles);
  // The first pass has accepted all the bytes, so this loop can only stop at the end of the
  // string.
  while (chars.next(&c) == StrLiteralChars::Step::Char) {
    const core::char_::EscapeDebug e = core::char_::methods::escape_debug_ext(c, ESCAPES);
    if (e.inner().is_literal_char()) {
      QUON_V0_TRY(out_->write_char(c));
    } else {
      QUON_V0_TRY(e.inner().write_to(out_));
    }
  }
  return print("\""_s);
}

#undef QUON_V0_TRY
#undef QUON_V0_PARSE

core::result::Result<Parsed, ParseError> demangle(Str s) {
  using core::result::Err;
  using core::result::Ok;
  auto starts_with = [&](Str p) { return s.len >= p.len && s.sub(0, p.len) == p; };
  Str inner;
  if (s.len > 2 && starts_with("_R"_s)) {
    inner = s.sub(2, s.len);
  } else if (s.len > 1 && starts_with("R"_s)) {
    inner = s.sub(1, s.len);
  } else if (s.len > 3 && starts_with("__R"_s)) {
    inner = s.sub(3, s.len);
  } else {
    return Err(ParseError::Invalid);
  }
  // Every path tag is an upper-case letter, so ordinary words that happen to begin with "R", such
  // as "Read", are turned away before any parsing.
  if (inner.is_empty() || !is_upper(u8(inner[0]))) return Err(ParseError::Invalid);
  for (char c : inner)
    if (u8(c) >= 0x80) return Err(ParseError::Invalid);

  Printer validator(Parser{inner, 0, 0}, nullptr);
  validator.print_path(false);
  // The scheme allows a second path, for the instantiating crate. It is consumed here so that it
  // is not taken for a suffix; `display_demangle` prints only the first path.
  if (validator.status() == ParseStatus::Ok && is_upper(validator.parser().peek()))
    validator.print_path(false);
  if (validator.status() != ParseStatus::Ok) return Err(validator.status());
  // Everything from the cursor on goes back to the caller: "_RNvC3foo3bar.cold" gives the name
  // "NvC3foo3bar" and the rest ".cold".
  const usize end = validator.parser().next;
  return Ok(Parsed{Demangle{inner.sub(0, end)}, inner.sub(end, inner.len)});
}

// Damage found while printing shows up as text in the output, so an `Err` from here means that the
// sink refused a write.
Result display_demangle(const void* d, Formatter* f) {
  const Demangle& name = *static_cast<const Demangle*>(d);
  Printer printer(Parser{name.inner, 0, 0}, f);
  return printer.print_path(true);
}

// Out of line, so that the decoding buffer is not part of the frames that recurse.
[[gnu::noinline]] Result display_ident(const void* p, Formatter* f) {
  const Ident& ident = *static_cast<const Ident*>(p);
  if (ident.punycode.is_empty()) return f->write_str(ident.ascii);
  u32 chars[punycode::MAX_CHARS];
  // When decoding fails, the raw parts are shown instead, as "punycode{abc-xyz}", or
  // "punycode{xyz}" if there are no plain characters. That is not an error of the name.
  if (core::option::Option<usize> n = punycode::decode(ident.ascii, ident.punycode, chars)) {
    for (usize i = 0; i < *n; ++i)
      if (f->write_char(chars[i]) != Result::Ok) return Result::Err;
    return Result::Ok;
  }
  if (f->write_str("punycode{"_s) != Result::Ok) return Result::Err;
  if (!ident.ascii.is_empty()) {
    if (f->write_str(ident.ascii) != Result::Ok || f->write_str("-"_s) != Result::Ok)
      return Result::Err;
  }
  if (f->write_str(ident.punycode) != Result::Ok) return Result::Err;
  return f->write_str("}"_s);
}

}  // namespace quon::quonc_demangle::v0
