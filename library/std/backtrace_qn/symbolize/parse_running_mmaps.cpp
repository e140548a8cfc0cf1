/*
 * Turns memory-map text into entries. The text is cut into lines, each line into five
 * space-separated fields plus a pathname, and the numbers are read by two small hexadecimal
 * helpers. Pathnames point into the caller's text, which must outlive the entries. The first line
 * that fails ends the whole parse with its error.
 */
#include "std/backtrace_qn/symbolize/parse_running_mmaps.h"

namespace quon::std::backtrace_qn::symbolize::parse_running_mmaps {

namespace {

struct Cursor {
  const u8* p;
  const u8* end;
  // The next space-separated field, leading spaces skipped; none at the end of the line.
  bool field(Slice<const u8>& out) {
    while (p < end && *p == ' ') ++p;
    if (p == end) return false;
    const u8* s = p;
    while (p < end && *p != ' ') ++p;
    out = Slice<const u8>{s, usize(p - s)};
    return true;
  }
};

// Takes one or more digits in either case, without sign or prefix; `out` is written only on
// success.
template <class T>
bool hex(Slice<const u8> s, T& out) {
  if (s.len == 0) return false;
  T v = 0;
  for (u8 c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tested before the shift: a larger value would lose its top bits. For a 64-bit T the limit is
    // 0x0fffffffffffffff.
    if (v > (T(-1) >> 4)) return false;  // overflow
    v = T(v << 4 | d);
  }
  out = v;
  return true;
}

// Two hexadecimal numbers joined by `sep`.
template <class T>
int hex_pair(Slice<const u8> s, u8 sep, T& a, T& b) {
  // Returns 0 on success, 1 without a separator and 2 for a bad number, so the caller can word
  // each error. "08:01" cut at ':' gives 8 and 1.
  const void* at = __builtin_memchr(s.ptr, sep, s.len);
  if (at == nullptr) return 1;
  usize i = usize(static_cast<const u8*>(at) - s.ptr);
  if (!hex(s.sub(0, i), a) || !hex(s.sub(i + 1, s.len), b)) return 2;
  return 0;
}

}  // namespace

core::Result<MapsEntry, Str> MapsEntry::from_str(Slice<const u8> line) {
  Cursor c{line.ptr, line.ptr + line.len};
  Slice<const u8> range, perms, offset, dev, inode;
  // All five fields are cut before any is converted, so a missing field is reported ahead of a
  // malformed one.
  if (!c.field(range)) return Err(Str::lit("Couldn't find address"));
  if (!c.field(perms)) return Err(Str::lit("Couldn't find permissions"));
  if (!c.field(offset)) return Err(Str::lit("Couldn't find offset"));
  if (!c.field(dev)) return Err(Str::lit("Couldn't find dev"));
  if (!c.field(inode)) return Err(Str::lit("Couldn't find inode"));
  while (c.p < c.end && *c.p == ' ') ++c.p;
  MapsEntry e{};
  e.pathname = Slice<const u8>{c.p, usize(c.end - c.p)};
  int r = hex_pair(range, '-', e.start, e.limit);
  if (r == 1) return Err(Str::lit("Couldn't parse address range"));
  if (r == 2) return Err(Str::lit("Couldn't parse hex number"));
  if (perms.len < 4) return Err(Str::lit("insufficient perms"));
  if (perms.len > 4) return Err(Str::lit("too many perms"));
  // Exactly four characters, with no terminating NUL.
  __builtin_memcpy(e.perms, perms.ptr, 4);
  if (!hex(offset, e.offset)) return Err(Str::lit("Couldn't parse hex number"));
  r = hex_pair(dev, ':', e.dev_major, e.dev_minor);
  if (r == 1) return Err(Str::lit("Couldn't parse dev"));
  if (r == 2) return Err(Str::lit("Couldn't parse hex number"));
  if (!hex(inode, e.inode)) return Err(Str::lit("Couldn't parse hex number"));
  return Ok(e);
}

core::Result<alloc::vec::Vec<MapsEntry>, Str> parse_maps_text(Slice<const u8> text) {
  alloc::vec::Vec<MapsEntry> out;
  const u8* p = text.ptr;
  const u8* end = text.ptr + text.len;
  // A final newline leaves p at the end and adds no entry, but a blank line is parsed and fails
  // with "Couldn't find address".
  while (p < end) {
    const void* nl = __builtin_memchr(p, '\n', usize(end - p));
    const u8* line_end = nl ? static_cast<const u8*>(nl) : end;
    const u8* next = nl ? line_end + 1 : end;
    // A '\r' is dropped only before a '\n'; on an unterminated last line it stays in the text.
    if (nl && line_end > p && line_end[-1] == '\r') --line_end;
    auto e = MapsEntry::from_str(Slice<const u8>{p, usize(line_end - p)});
    if (e.is_err()) return Err(e.err());
    out.push(e.value());
    p = next;
  }
  return Ok(::std::move(out));
}

}  // namespace quon::std::backtrace_qn::symbolize::parse_running_mmaps
