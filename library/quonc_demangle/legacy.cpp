#include "quonc_demangle/legacy.h"

namespace quon::quonc_demangle::legacy {

namespace {

using core::fmt::Formatter;
using core::fmt::Result;

bool starts_with(Str s, Str prefix) { return s.len >= prefix.len && s.sub(0, prefix.len) == prefix; }

bool is_ascii(Str s) {
  for (char c : s)
    if (u8(c) >= 0x80) return false;
  return true;
}

bool is_digit(char c) { return u8(c) - u32('0') < 10; }

bool is_hex_digit(char c) {
  u32 lower = u8(c) | 0x20;
  return is_digit(c) || lower - u32('a') < 6;
}

// The hash element the compiler appends: "h" and hexadecimal digits of either case.
bool is_hash(Str element) {
  if (element.is_empty() || element[0] != 'h') return false;
  for (usize i = 1; i < element.len; ++i)
    if (!is_hex_digit(element[i])) return false;
  return true;
}

// The characters that the escapes between two "$" stand for.
struct Escape {
  Str code;
  Str text;
};
constexpr Escape ESCAPES[] = {
    {"SP"_s, "@"_s}, {"BP"_s, "*"_s}, {"RF"_s, "&"_s}, {"LT"_s, "<"_s}, {"GT"_s, ">"_s},
    {"LP"_s, "("_s}, {"RP"_s, ")"_s}, {"C"_s, ","_s},
};

// The character of a "u" escape: lower-case hexadecimal digits naming a code point that is
// a valid character and not a control character; 0 when the code is anything else (0 is a
// control character itself, so it never stands for a valid result).
u32 unicode_escape(Str code) {
  if (code.len < 2 || code[0] != 'u') return 0;
  u32 c = 0;
  for (usize i = 1; i < code.len; ++i) {
    u32 d;
    if (is_digit(code[i])) {
      d = u8(code[i]) - u32('0');
    } else if (u8(code[i]) - u32('a') < 6) {
      d = u8(code[i]) - u32('a') + 10;
    } else {
      return 0;
    }
    c = c * 16 + d;
    if (c > 0x10FFFF) return 0;
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return 0;
  return c;
}

// One element, its escapes decoded. An escape that cannot be decoded ends the decoding;
// what is left of the element then prints as it stands.
Result write_element(Str rest, Formatter* f) {
  if (starts_with(rest, "_$"_s)) rest = rest.sub(1, rest.len);
  while (!rest.is_empty()) {
    if (rest[0] == '.') {
      const bool pair = rest.len >= 2 && rest[1] == '.';
      if (f->write_str(pair ? "::"_s : "."_s) != Result::Ok) return Result::Err;
      rest = rest.sub(pair ? 2 : 1, rest.len);
      continue;
    }
    if (rest[0] == '$') {
      usize close = 1;
      while (close < rest.len && rest[close] != '$') ++close;
      if (close == rest.len) break;
      const Str code = rest.sub(1, close);
      Result r = Result::Err;
      bool known = false;
      for (const Escape& e : ESCAPES) {
        if (code == e.code) {
          r = f->write_str(e.text);
          known = true;
          break;
        }
      }
      if (!known) {
        const u32 c = unicode_escape(code);
        if (c == 0) break;
        r = f->write_char(c);
      }
      if (r != Result::Ok) return Result::Err;
      rest = rest.sub(close + 1, rest.len);
      continue;
    }
    usize run = 1;
    while (run < rest.len && rest[run] != '.' && rest[run] != '$') ++run;
    if (f->write_str(rest.sub(0, run)) != Result::Ok) return Result::Err;
    rest = rest.sub(run, rest.len);
  }
  if (rest.is_empty()) return Result::Ok;
  return f->write_str(rest);
}

// Reads the decimal length at *i; false when there is none or it overflows.
bool read_length(Str inner, usize* i, usize* len) {
  if (*i == inner.len || !is_digit(inner[*i])) return false;
  usize n = 0;
  while (*i < inner.len && is_digit(inner[*i])) {
    if (__builtin_mul_overflow(n, usize(10), &n) ||
        __builtin_add_overflow(n, usize(u8(inner[*i]) - u32('0')), &n))
      return false;
    ++*i;
  }
  *len = n;
  return true;
}

}  // namespace

Option<Parsed> demangle(Str s) {
  Str inner;
  if (s.len > 2 && starts_with(s, "_ZN"_s)) {
    inner = s.sub(3, s.len);
  } else if (s.len > 1 && starts_with(s, "ZN"_s)) {
    inner = s.sub(2, s.len);
  } else if (s.len > 3 && starts_with(s, "__ZN"_s)) {
    inner = s.sub(4, s.len);
  } else {
    return core::option::None;
  }
  if (!is_ascii(inner)) return core::option::None;

  usize elements = 0;
  usize i = 0;
  for (;;) {
    if (i == inner.len) return core::option::None;
    if (inner[i] == 'E') break;
    usize len;
    if (!read_length(inner, &i, &len) || inner.len - i < len) return core::option::None;
    i += len;
    ++elements;
  }
  return Parsed{Demangle{inner, elements}, inner.sub(i + 1, inner.len)};
}

Result display_demangle(const void* p, Formatter* f) {
  const Demangle& d = *static_cast<const Demangle*>(p);
  usize i = 0;
  for (usize n = 0; n < d.elements; ++n) {
    usize len = 0;
    read_length(d.inner, &i, &len);
    const Str element = d.inner.sub(i, i + len);
    i += len;
    if (f->alternate() && n + 1 == d.elements && is_hash(element)) break;
    if (n != 0 && f->write_str("::"_s) != Result::Ok) return Result::Err;
    if (write_element(element, f) != Result::Ok) return Result::Err;
  }
  return Result::Ok;
}

}  // namespace quon::quonc_demangle::legacy
