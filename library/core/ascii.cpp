/*
 * Escapes a single byte with the help of a table computed at compile time. escape_entry classifies
 * a byte value, make_table collects the results and the exported array copies them. At run time
 * escape_default turns one entry into a small inline escape, which display_escape_default writes
 * out.
 */
#include "core/ascii.h"

namespace quon::core::ascii {

namespace {
constexpr u8 escape_entry(usize b) {
  switch (b) {
    case '\t': return ESCAPE_BIT | 't';
    case '\r': return ESCAPE_BIT | 'r';
    case '\n': return ESCAPE_BIT | 'n';
    case '\\': return ESCAPE_BIT | '\\';
    case '\'': return ESCAPE_BIT | '\'';
    case '"': return ESCAPE_BIT | '"';
    default: return b >= 0x20 && b <= 0x7E ? u8(b) : ESCAPE_BIT;
  }
}
struct Table {
  u8 t[256];
};
constexpr Table make_table() {
  Table t{};
  for (usize b = 0; b < 256; ++b) t.t[b] = escape_entry(b);
  return t;
}
constexpr Table TABLE = make_table();
}  // namespace

// Thirty-two rows of eight fill the 256 entries; a dropped row would leave zeros, which read as
// "no escape".
constinit const u8 ASCII_ESCAPE_TABLE[256] = {
#define ROW(i) TABLE.t[i], TABLE.t[i + 1], TABLE.t[i + 2], TABLE.t[i + 3], TABLE.t[i + 4], \
    TABLE.t[i + 5], TABLE.t[i + 6], TABLE.t[i + 7]
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    ROW(64), ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

EscapeDefault escape_default(u8 b) {
  u8 e = ASCII_ESCAPE_TABLE[b];
  if (!(e & ESCAPE_BIT)) return EscapeDefault(char_::EscapeIterInner::ascii(b));
  // For a newline the entry is 0x80 | 'n' = 0xEE, so the letter is 0x6E, 'n'.
  u8 letter = e & 0x7F;
  if (letter != 0) return EscapeDefault(char_::EscapeIterInner::backslash(letter));
  return EscapeDefault(char_::EscapeIterInner::hex_byte(b, false));
}

fmt::Result display_escape_default(const void* e, fmt::Formatter* f) {
  return static_cast<const EscapeDefault*>(e)->inner().write_to(f);
}

}  // namespace quon::core::ascii
