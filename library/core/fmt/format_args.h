// Format records from a format string, built during compilation: how the library writes
// its own messages, and how programs format typed values.
//
// `Args<"...">` parses its format string at compile time into exactly the record compiled
// code builds for it: the pieces between placeholders ("{{" and "}}" unescaped), no specs
// when every placeholder uses the default options in argument order, otherwise one
// `ArgumentSpec` per placeholder with its complete flag word and width/precision counts.
// Pieces and specs are static constants of the instantiation; nothing is allocated or
// parsed at run time. The object itself holds the argument entries and the `Arguments`
// that points at them, built in place.
//
// Invariants:
// - A malformed format string, or arguments that do not match it (count, or a value given
//   where a width/precision count is used and the reverse), fail to compile.
// - Every argument is used, in order. A value is given plainly, and its function is the
//   one its type has for the placeholder's trait letter ({} ? x? X? x X o b e E p; see
//   core/fmt/traits.h), or by hand as `arg(&value, function)`. A width or precision is a
//   u16 or `count(n)`. Implicit placeholders take the next argument; "{:.*}" takes two
//   (the precision, then the value). A plainly given value has one trait.
// - Small trivially copyable values (8 bytes at most), pointers and string literals are
//   copied into the object; other values are referenced, and a temporary of such a type
//   is refused (use the print entry points of std/io/print.h, whose arguments live
//   through the call).
// - An `Args` can be neither copied nor moved, and `get()` refuses a temporary, so the
//   record cannot outlive its argument entries.
//
//   Args<"index {} out of range for length {}"> m{index, len};
//   Args<"{:>8}"> h{arg(&raw, debug_raw)};
//   panicking::panic_fmt(m.get(), location);
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/traits.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::fmt::format_args {

// A format string as a template argument: `Args<"text {}">`, or a named constant
// `constexpr Literal MESSAGE{"text {}"}; Args<MESSAGE>`.
template <usize N>
struct Literal {
  char chars[N];

  consteval Literal(const char (&s)[N]) : chars{} {
    for (usize i = 0; i < N; ++i) chars[i] = s[i];
  }
  consteval Literal() : chars{} {}
};

// One format string followed by more text, for two messages that differ only at the end.
template <usize A, usize B>
consteval Literal<A + B - 1> concat(const Literal<A>& a, const char (&b)[B]) {
  Literal<A + B - 1> r;
  for (usize i = 0; i + 1 < A; ++i) r.chars[i] = a.chars[i];
  for (usize i = 0; i < B; ++i) r.chars[A - 1 + i] = b[i];
  return r;
}

// An argument entry and its kind, as the caller gives it.
struct ValueArg {
  FormatArgument entry;
};
struct CountArg {
  FormatArgument entry;
};

// A value with its formatting function.
inline ValueArg arg(const void* value, FormatFn f) {
  return ValueArg{FormatArgument::from_value(value, f)};
}
// A width or precision that a placeholder takes from the arguments ("{:1$}", "{:.*}").
inline CountArg count(u16 n) { return CountArg{FormatArgument::from_count(n)}; }

// What a format string can get wrong; each has its own compile-time message below.
enum class Error : u8 {
  None,
  UnclosedPlaceholder,
  StrayClose,
  BadPosition,
  BadOptions,
  UnknownTrait,
  CountTooLarge,
  BadFill,
  UnusedArgument,
  ValueAndCount,
};

// The parse of one placeholder, before it becomes an `ArgumentSpec`.
struct Placeholder {
  u32 position;
  u32 flag_word;
  CountSpec width;
  CountSpec precision;
  traits::Trait trait;
};

// How an argument index is used.
inline constexpr u8 USED_AS_VALUE = 1;
inline constexpr u8 USED_AS_COUNT = 2;

// Counts are 16-bit in the record.
inline constexpr u32 COUNT_MAX = 0xFFFF;

// The whole parse of a format string of N bytes (with its NUL). Sized by N: a string has
// fewer placeholders, pieces and used argument indices than bytes.
template <usize N>
struct Parsed {
  Error error = Error::None;
  char text[N] = {};  // the pieces, unescaped, one after another
  usize text_len = 0;
  usize piece_start[N] = {};
  usize piece_len[N] = {};
  usize pieces = 0;
  Placeholder holes[N] = {};
  usize holes_len = 0;
  u8 use[N] = {};   // USED_AS_* per argument index
  usize args = 0;   // highest index used, plus one
};

namespace parse_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || is_digit(c);
}
constexpr bool is_align(char c) { return c == '<' || c == '^' || c == '>'; }
constexpr Alignment align_of(char c) {
  return c == '<' ? Alignment::Left : c == '>' ? Alignment::Right : Alignment::Center;
}
constexpr bool equals(const char* s, usize len, const char* word) {
  usize i = 0;
  for (; i < len; ++i)
    if (word[i] != s[i]) return false;
  return word[i] == 0;
}

// The text of one placeholder (between its braces) and the parse it adds to.
template <usize N>
struct Cursor {
  const char* s;
  usize at;
  usize end;
  Parsed<N>* p;

  constexpr bool more() const { return at < end; }
  constexpr char peek(usize ahead = 0) const { return at + ahead < end ? s[at + ahead] : 0; }

  // Decimal digits at the cursor; values past the 16-bit range are reported as too large.
  constexpr u32 number() {
    u32 n = 0;
    while (more() && is_digit(s[at])) {
      if (n <= COUNT_MAX) n = n * 10 + u32(s[at] - '0');
      ++at;
    }
    if (n > COUNT_MAX) p->error = Error::CountTooLarge;
    return n;
  }

  // An argument index used by this placeholder.
  constexpr void use(u32 index, u8 how) {
    if (index >= N) {
      // A string of N bytes cannot use N arguments, so one below this index goes unused.
      p->error = Error::UnusedArgument;
      return;
    }
    p->use[index] |= how;
    if (index + 1 > p->args) p->args = index + 1;
  }

  // A name followed by '$' ("{:width$}"): arguments are given by position only.
  constexpr bool named_count() const {
    usize i = at;
    if (i >= end || is_digit(s[i]) || !is_ident(s[i])) return false;
    while (i < end && is_ident(s[i])) ++i;
    return i < end && s[i] == '$';
  }

  // A width or precision written as a literal or as "N$".
  constexpr CountSpec literal_or_param() {
    u32 n = number();
    if (peek() == '$') {
      ++at;
      use(n, USED_AS_COUNT);
      return CountSpec{CountTag::Param, 0, n};
    }
    return CountSpec{CountTag::Is, u16(n), 0};
  }

  // The fill character at the cursor, when an alignment follows it. Returns its length
  // in bytes (0 when the cursor holds no fill).
  constexpr usize fill_length(u32* fill) {
    u8 lead = u8(s[at]);
    usize len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || at + len > end) {
      p->error = Error::BadFill;
      return 0;
    }
    u32 c = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
    for (usize i = 1; i < len; ++i) {
      u8 b = u8(s[at + i]);
      if ((b & 0xC0) != 0x80) {
        p->error = Error::BadFill;
        return 0;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!is_align(peek(len))) return 0;
    *fill = c;
    return len;
  }

  // "[[fill]align][sign]['#']['0'][width]['.' precision][trait]" after the ':'.
  constexpr void options(Placeholder* h, u32* next) {
    u32 fill = ' ';
    Alignment align = Alignment::Unknown;
    u32 word = flags::ALWAYS_SET;
    if (more()) {
      usize fill_len = fill_length(&fill);
      if (p->error != Error::None) return;
      at += fill_len;
      if (is_align(peek())) align = align_of(s[at++]);
    }
    if (peek() == '+') {
      word |= flags::SIGN_PLUS;
      ++at;
    } else if (peek() == '-') {
      word |= flags::SIGN_MINUS;
      ++at;
    }
    if (peek() == '#') {
      word |= flags::ALTERNATE;
      ++at;
    }
    // "0$" is a width taken from argument 0, not the zero flag.
    if (peek() == '0' && peek(1) != '$') {
      word |= flags::SIGN_AWARE_ZERO_PAD;
      ++at;
    }
    if (is_digit(peek())) {
      h->width = literal_or_param();
      word |= flags::WIDTH;
    } else if (named_count()) {
      p->error = Error::BadPosition;
      return;
    }
    if (peek() == '.') {
      ++at;
      if (peek() == '*') {
        ++at;
        u32 n = (*next)++;
        use(n, USED_AS_COUNT);
        h->precision = CountSpec{CountTag::Param, 0, n};
      } else if (is_digit(peek())) {
        h->precision = literal_or_param();
      } else {
        p->error = named_count() ? Error::BadPosition : Error::BadOptions;
        return;
      }
      word |= flags::PRECISION;
    }
    const char* trait = s + at;
    usize trait_len = end - at;
    at = end;
    using traits::Trait;
    if (equals(trait, trait_len, "x?")) {
      word |= flags::DEBUG_LOWER_HEX;
      h->trait = Trait::Debug;
    } else if (equals(trait, trait_len, "X?")) {
      word |= flags::DEBUG_UPPER_HEX;
      h->trait = Trait::Debug;
    } else if (equals(trait, trait_len, "")) {
      h->trait = Trait::Display;
    } else if (equals(trait, trait_len, "?")) {
      h->trait = Trait::Debug;
    } else if (equals(trait, trait_len, "x")) {
      h->trait = Trait::LowerHex;
    } else if (equals(trait, trait_len, "X")) {
      h->trait = Trait::UpperHex;
    } else if (equals(trait, trait_len, "o")) {
      h->trait = Trait::Octal;
    } else if (equals(trait, trait_len, "b")) {
      h->trait = Trait::Binary;
    } else if (equals(trait, trait_len, "e")) {
      h->trait = Trait::LowerExp;
    } else if (equals(trait, trait_len, "E")) {
      h->trait = Trait::UpperExp;
    } else if (equals(trait, trait_len, "p")) {
      h->trait = Trait::Pointer;
    } else {
      // Options in the wrong order land here too ("{:#+}"): name what was expected.
      p->error = trait_len > 0 && is_ident(trait[0]) ? Error::UnknownTrait : Error::BadOptions;
      return;
    }
    h->flag_word = word | flags::fill(fill) | flags::align(align);
  }

  // "[position][':' options]".
  constexpr Placeholder placeholder(u32* next) {
    constexpr CountSpec IMPLIED{CountTag::Implied, 0, 0};
    Placeholder h{0, flags::DEFAULT, IMPLIED, IMPLIED, traits::Trait::Display};
    bool explicit_position = is_digit(peek());
    u32 position = explicit_position ? number() : 0;
    if (p->error != Error::None) return h;
    if (more() && peek() != ':') {
      p->error = Error::BadPosition;
      return h;
    }
    if (more()) {
      ++at;
      options(&h, next);
      if (p->error != Error::None) return h;
    }
    // The position is taken after the options, so "{:.*}" gives its precision the
    // earlier argument.
    h.position = explicit_position ? position : (*next)++;
    use(h.position, USED_AS_VALUE);
    return h;
  }
};

}  // namespace parse_detail

template <usize N>
consteval Parsed<N> parse(const Literal<N>& format) {
  Parsed<N> p{};
  const char* s = format.chars;
  const usize len = N - 1;
  usize piece_from = 0;
  u32 next = 0;
  usize i = 0;
  while (i < len) {
    char c = s[i];
    if ((c == '{' || c == '}') && i + 1 < len && s[i + 1] == c) {
      p.text[p.text_len++] = c;
      i += 2;
    } else if (c == '}') {
      p.error = Error::StrayClose;
      return p;
    } else if (c == '{') {
      usize close = i + 1;
      while (close < len && s[close] != '}' && s[close] != '{') ++close;
      if (close >= len || s[close] == '{') {
        p.error = Error::UnclosedPlaceholder;
        return p;
      }
      p.piece_start[p.pieces] = piece_from;
      p.piece_len[p.pieces] = p.text_len - piece_from;
      ++p.pieces;
      piece_from = p.text_len;
      parse_detail::Cursor<N> cur{s, i + 1, close, &p};
      Placeholder h = cur.placeholder(&next);
      if (p.error != Error::None) return p;
      p.holes[p.holes_len++] = h;
      i = close + 1;
    } else {
      p.text[p.text_len++] = c;
      ++i;
    }
  }
  // Compiled code drops an empty trailing piece; an empty string has no pieces at all.
  if (p.text_len > piece_from) {
    p.piece_start[p.pieces] = piece_from;
    p.piece_len[p.pieces] = p.text_len - piece_from;
    ++p.pieces;
  }
  for (usize a = 0; a < p.args; ++a) {
    if (p.use[a] == 0) p.error = Error::UnusedArgument;
    if (p.use[a] == (USED_AS_VALUE | USED_AS_COUNT)) p.error = Error::ValueAndCount;
  }

  return p;
}

// True when the record needs no specs: every placeholder has the default options and
// formats the argument of its own index.
template <usize N>
consteval bool is_plain(const Parsed<N>& p) {
  for (usize i = 0; i < p.holes_len; ++i) {
    const Placeholder& h = p.holes[i];
    if (h.position != i || h.flag_word != flags::DEFAULT || h.width.tag != CountTag::Implied ||
        h.precision.tag != CountTag::Implied)
      return false;
  }
  return true;
}

// A fixed array that may be empty (then it holds one unused element).
template <class T, usize N>
struct Table {
  T at[N > 0 ? N : 1];
};

// The static half of the record of one format string: what compiled code emits as
// constants. Hidden, so that every message's tables stay inside the shared object.
template <Literal S>
struct [[gnu::visibility("hidden")]] Compiled {
  static constexpr auto P = parse(S);
  static_assert(P.error != Error::UnclosedPlaceholder,
                "format string: a '{' opens a placeholder that is never closed (write '{{' "
                "for a brace)");
  static_assert(P.error != Error::StrayClose,
                "format string: a '}' outside a placeholder (write '}}' for a brace)");
  static_assert(P.error != Error::BadPosition,
                "format string: a placeholder names its argument by index only ({} or {N}, "
                "widths as N$)");
  static_assert(P.error != Error::BadOptions,
                "format string: placeholder options go in the order "
                "[[fill]align][sign][#][0][width][.precision][trait]");
  static_assert(P.error != Error::UnknownTrait,
                "format string: unknown trait; use one of ? x? X? x X o b e E, or none");
  static_assert(P.error != Error::CountTooLarge,
                "format string: widths, precisions and indices are at most 65535");
  static_assert(P.error != Error::BadFill, "format string: the fill is not valid UTF-8");
  static_assert(P.error != Error::UnusedArgument,
                "format string: every argument up to the highest index must be used");
  static_assert(P.error != Error::ValueAndCount,
                "format string: an argument is used both as a value and as a width or "
                "precision");

  static constexpr usize ARGS = P.args;
  static constexpr usize PIECES_LEN = P.pieces;
  static constexpr bool PLAIN = is_plain(P);
  static constexpr usize SPECS_LEN = PLAIN ? 0 : P.holes_len;

  // Whether argument i is used as a count (else as a value).
  static consteval bool is_count(usize i) { return P.use[i] == USED_AS_COUNT; }
  // The trait of the placeholders that format argument i.
  static consteval traits::Trait trait_of(usize i) {
    for (usize h = 0; h < P.holes_len; ++h)
      if (P.holes[h].position == i) return P.holes[h].trait;
    return traits::Trait::Display;
  }
  // Whether every placeholder of argument i has the same trait (one entry carries one
  // function).
  static consteval bool one_trait(usize i) {
    for (usize h = 0; h < P.holes_len; ++h)
      if (P.holes[h].position == i && P.holes[h].trait != trait_of(i)) return false;
    return true;
  }

  static constexpr Table<char, P.text_len> TEXT = [] {
    Table<char, P.text_len> t{};
    for (usize i = 0; i < P.text_len; ++i) t.at[i] = P.text[i];
    return t;
  }();
  static constexpr Table<Str, PIECES_LEN> PIECES = [] {
    Table<Str, PIECES_LEN> t{};
    for (usize i = 0; i < P.pieces; ++i) t.at[i] = Str{TEXT.at + P.piece_start[i], P.piece_len[i]};
    return t;
  }();
  static constexpr Table<ArgumentSpec, SPECS_LEN> SPECS = [] {
    Table<ArgumentSpec, SPECS_LEN> t{};
    for (usize i = 0; i < SPECS_LEN; ++i) {
      const Placeholder& h = P.holes[i];
      t.at[i] = ArgumentSpec{h.precision, h.width, h.position, h.flag_word};
    }
    return t;
  }();

  static constexpr const Str* pieces() {
    if constexpr (PIECES_LEN == 0) return nullptr;
    else return PIECES.at;
  }
  static constexpr const ArgumentSpec* specs() {
    if constexpr (SPECS_LEN == 0) return nullptr;
    else return SPECS.at;
  }
};

template <usize A>
struct Entries {
  FormatArgument at[A];
  FormatArgument* data() { return at; }
};
template <>
struct Entries<0> {
  FormatArgument* data() { return nullptr; }
};

// How a plain value is held by an `Args`. Small trivially copyable values (integers,
// floats, `Str`, path and string views) are copied into the record's own slots, which is
// cheaper than keeping them in memory for a pointer and lets a computed value outlive its
// full expression; pointers are held as `const void*` and string literals as `Str`.
// Anything else is referenced where it lives.
inline constexpr usize SLOT_SIZE = 8;

template <class T>
struct Hold {
  static constexpr bool COPY =
      ::std::is_trivially_copyable_v<T> && sizeof(T) <= SLOT_SIZE && alignof(T) <= SLOT_SIZE;
  using Held = T;
  static const T& convert(const T& v) { return v; }
};
template <class T>
struct Hold<T*> {
  static constexpr bool COPY = true;
  using Held = const void*;
  static const void* convert(const T* p) { return p; }
};
template <usize N>
struct Hold<char[N]> {
  static constexpr bool COPY = true;
  using Held = Str;
  static Str convert(const char (&s)[N]) { return Str{s, s[N - 1] == 0 ? N - 1 : N}; }
};

// The record of one format string with its arguments; see the top of this file.
template <Literal S>
class [[gnu::visibility("hidden")]] Args {
  using C = Compiled<S>;

  struct Slot {
    alignas(SLOT_SIZE) unsigned char bytes[SLOT_SIZE];
  };

  // The entry of argument I, given as A (a forwarding reference's type).
  template <usize I, class A, class V>
  FormatArgument entry_for(V& v) {
    using T = ::std::remove_cvref_t<A>;
    if constexpr (C::is_count(I)) {
      static_assert(::std::is_same_v<T, CountArg> || ::std::is_same_v<T, u16> ||
                        ::std::is_same_v<T, u8>,
                    "format argument: a width or precision from the arguments is a u16 (or "
                    "count(n))");
      if constexpr (::std::is_same_v<T, CountArg>) return v.entry;
      else return FormatArgument::from_count(u16(v));
    } else if constexpr (::std::is_same_v<T, ValueArg>) {
      return v.entry;
    } else {
      static_assert(!::std::is_same_v<T, CountArg>,
                    "format argument: count(n) given where the format string formats a value");
      static_assert(C::one_trait(I),
                    "format argument: a value is used under two different traits; give it "
                    "once per trait, or pick one function with arg(&value, function)");
      static_assert(!(::std::is_pointer_v<T> && C::trait_of(I) == traits::Trait::Display),
                    "format argument: a pointer has no Display (placeholder {}); give C text "
                    "as Str::from_cstr(p), or show the address with {:p}");
      using H = Hold<T>;
      if constexpr (H::COPY) {
        using Held = typename H::Held;
        Held* held = ::new (static_cast<void*>(slots_[I].bytes)) Held(H::convert(v));
        return FormatArgument::from_value(held, traits::FN_OF<Held, C::trait_of(I)>);
      } else {
        static_assert(::std::is_lvalue_reference_v<A>,
                      "format argument: a temporary of this type would not outlive the "
                      "statement; name it, or pass it straight to print/format");
        return FormatArgument::from_value(&v, traits::FN_OF<T, C::trait_of(I)>);
      }
    }
  }

  template <class... A, usize... I>
  void fill(::std::index_sequence<I...>, A&... a) {
    ((entries_.at[I] = entry_for<I, A>(a)), ...);
  }

 public:
  // Plain values (their functions chosen by type and trait letter), `arg(&value,
  // function)` for a hand-picked function, and `count(n)` or a u16 for a width or
  // precision taken from the arguments.
  template <class... A>
    requires(!(sizeof...(A) == 1 && (::std::is_same_v<::std::remove_cvref_t<A>, Args> && ...)))
  explicit Args(A&&... a)
      : record_{C::pieces(), C::PIECES_LEN, entries_.data(), C::ARGS, C::specs(), C::SPECS_LEN} {
    static_assert(sizeof...(A) == C::ARGS,
                  "the format string uses a different number of arguments than given");
    if constexpr (sizeof...(A) == C::ARGS && C::ARGS > 0)
      fill<A...>(::std::index_sequence_for<A...>{}, a...);
  }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  const Arguments* get() const& { return &record_; }
  // A temporary's record would dangle as soon as the statement ends.
  const Arguments* get() const&& = delete;

 private:
  Slot slots_[C::ARGS > 0 ? C::ARGS : 1];
  Entries<C::ARGS> entries_;
  Arguments record_;
};

}  // namespace quon::core::fmt::format_args
