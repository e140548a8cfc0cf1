// Integer parsing in every width and radix, against the C library's `strtoll`/`strtoull`
// (up to 64 bits) and a small big-integer model written here (128 bits).
//
// The grammar the library accepts is narrower than the C library's: an optional sign,
// then digits of the radix and nothing else (no spaces, no radix prefix; a '-' is no
// digit of an unsigned type). So the C function only ever sees what the library would
// accept: the sign and the run of digits at the start of the text. The expected answer:
// - empty text: Empty; a lone sign, or no digit at the start: InvalidDigit;
// - the run of digits above the type's range in the sign's direction: the overflow of
//   that direction, even when a bad byte follows (the text is judged left to right, and
//   the value passes the limit before the bad byte is reached);
// - otherwise a bad byte after the run: InvalidDigit; else the value.
// The non-zero parsers (decimal) must give the same answer, with zero rejected as Zero.
//
// Input: one byte picks the type, one the radix (2..36), one the shape of the text; the
// rest is the text, either as it is or mapped onto digits of the radix (mixed case, with
// an optional sign), so that long digit runs and the overflow boundary come up often.
// The text sits in an allocation of exactly its length.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/num.h"
#include "core/num/nonzero.h"
#include "support/fuzz_input.h"

using namespace quon;
using quon::core::num::IntErrorKind;
using quon::core::num::ParseResult;
using quon::fuzz::FuzzInput;

namespace {

// What a parse must give: a value (as its 128-bit two's-complement pattern) or a kind.
struct Outcome {
  bool ok;
  IntErrorKind kind;
  U128 bits;
};
Outcome ok_of(U128 bits) { return Outcome{true, IntErrorKind::Empty, bits}; }
Outcome err_of(IntErrorKind k) { return Outcome{false, k, U128{0, 0}}; }

const char* kind_name(IntErrorKind k) {
  switch (k) {
    case IntErrorKind::Empty: return "Empty";
    case IntErrorKind::InvalidDigit: return "InvalidDigit";
    case IntErrorKind::PosOverflow: return "PosOverflow";
    case IntErrorKind::NegOverflow: return "NegOverflow";
    case IntErrorKind::Zero: return "Zero";
  }
  return "?";
}

void print_outcome(const char* label, const Outcome& o) {
  if (o.ok)
    ::std::fprintf(stderr, "  %s Ok(hi %016llx lo %016llx)\n", label,
                   (unsigned long long)o.bits.hi, (unsigned long long)o.bits.lo);
  else
    ::std::fprintf(stderr, "  %s Err(%s)\n", label, kind_name(o.kind));
}

[[noreturn]] void fail(const char* type, u32 radix, const u8* text, usize len, const Outcome& got,
                       const Outcome& want) {
  ::std::fprintf(stderr, "int_parse: %s radix %u differs on \"%.*s\" (%zu bytes)\n", type,
                 unsigned(radix), int(len), reinterpret_cast<const char*>(text), len);
  print_outcome("got ", got);
  print_outcome("want", want);
  ::std::abort();
}

// The digit value of a byte in the radix, or -1; written apart from the library's table.
int digit_of(u8 c, u32 radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
  return d >= 0 && u32(d) < radix ? d : -1;
}

// The text split as the grammar reads it.
struct Split {
  bool negative;
  usize start;   // first byte after the sign taken
  usize digits;  // length of the digit run from there
};

// Empty / InvalidDigit decided before any value is looked at, or the split.
bool split(const u8* t, usize len, u32 radix, bool is_signed, Split* s, Outcome* early) {
  if (len == 0) {
    *early = err_of(IntErrorKind::Empty);
    return false;
  }
  s->negative = false;
  s->start = 0;
  if (t[0] == '+' || (t[0] == '-' && is_signed)) {
    s->negative = t[0] == '-';
    s->start = 1;
  }
  usize n = 0;
  while (s->start + n < len && digit_of(t[s->start + n], radix) >= 0) ++n;
  s->digits = n;
  if (n == 0) {  // a lone sign, a '-' for an unsigned type, or a bad first byte
    *early = err_of(IntErrorKind::InvalidDigit);
    return false;
  }
  return true;
}

// Up to 64 bits: the C library on the run of digits, then the type's range.
Outcome expect_narrow(const u8* t, usize len, u32 radix, bool is_signed, u64 pos_max,
                      u64 neg_max) {
  Split s;
  Outcome early;
  if (!split(t, len, radix, is_signed, &s, &early)) return early;
  ::std::string run;
  if (s.negative) run += '-';
  run.append(reinterpret_cast<const char*>(t + s.start), s.digits);
  const IntErrorKind overflow = s.negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
  char* end = nullptr;
  errno = 0;
  u64 bits;
  bool over;
  if (is_signed) {
    long long v = ::std::strtoll(run.c_str(), &end, int(radix));
    over = errno == ERANGE || (v >= 0 && u64(v) > pos_max) || (v < 0 && u64(0) - u64(v) > neg_max);
    bits = u64(v);
  } else {
    unsigned long long v = ::std::strtoull(run.c_str(), &end, int(radix));
    over = errno == ERANGE || v > pos_max;
    bits = v;
  }
  if (end != run.c_str() + run.size()) {
    ::std::fprintf(stderr, "int_parse: the C library stopped early in \"%s\"\n", run.c_str());
    ::std::abort();
  }
  if (over) return err_of(overflow);
  if (s.start + s.digits < len) return err_of(IntErrorKind::InvalidDigit);
  // Sign-extended, as the library's value is widened below.
  u64 hi = is_signed && i64(bits) < 0 ? ~0ull : 0;
  return ok_of(U128{bits, hi});
}

// 128 bits: the digits into five 32-bit limbs, stopped as soon as the limit is passed.
struct Big {
  u32 limb[5] = {};  // least significant first
  void mul_add(u32 m, u32 a) {
    u64 carry = a;
    for (u32& l : limb) {
      u64 t = u64(l) * m + carry;
      l = u32(t);
      carry = t >> 32;
    }
  }
  bool above(U128 lim) const {
    if (limb[4] != 0) return true;
    u64 hi = (u64(limb[3]) << 32) | limb[2], lo = (u64(limb[1]) << 32) | limb[0];
    return hi != lim.hi ? hi > lim.hi : lo > lim.lo;
  }
  U128 low() const {
    return U128{(u64(limb[1]) << 32) | limb[0], (u64(limb[3]) << 32) | limb[2]};
  }
};

Outcome expect_wide(const u8* t, usize len, u32 radix, bool is_signed) {
  Split s;
  Outcome early;
  if (!split(t, len, radix, is_signed, &s, &early)) return early;
  const U128 lim = !is_signed ? U128{~0ull, ~0ull}
                   : s.negative ? U128{0, 1ull << 63}
                                : U128{~0ull, ~0ull >> 1};
  Big v;
  for (usize k = 0; k < s.digits; ++k) {
    v.mul_add(radix, u32(digit_of(t[s.start + k], radix)));
    if (v.above(lim))
      return err_of(s.negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow);
  }
  if (s.start + s.digits < len) return err_of(IntErrorKind::InvalidDigit);
  U128 m = v.low();
  if (s.negative) {  // two's complement of the magnitude
    u64 lo = ~m.lo + 1;
    u64 hi = ~m.hi + (lo == 0 ? 1 : 0);
    m = U128{lo, hi};
  }
  return ok_of(m);
}

// The library's answer widened to the same shape.
template <class T>
Outcome got_of(const ParseResult<T>& r) {
  if (r.is_err()) return err_of(r.err().kind);
  T v = r.value();
  if constexpr (sizeof(T) == 16) {
    return ok_of(U128{v.lo, v.hi});
  } else {
    i64 wide = ::std::is_signed_v<T> ? i64(v) : i64(u64(v));
    u64 hi = ::std::is_signed_v<T> && wide < 0 ? ~0ull : 0;
    return ok_of(U128{::std::is_signed_v<T> ? u64(wide) : u64(v), hi});
  }
}

bool same(const Outcome& a, const Outcome& b) {
  return a.ok == b.ok && (a.ok ? a.bits == b.bits : a.kind == b.kind);
}

struct Type {
  const char* name;
  bool is_signed;
  int bits;
};
constexpr Type TYPES[12] = {
    {"u8", false, 8},    {"u16", false, 16}, {"u32", false, 32}, {"u64", false, 64},
    {"u128", false, 128}, {"usize", false, 32}, {"i8", true, 8},  {"i16", true, 16},
    {"i32", true, 32},   {"i64", true, 64},  {"i128", true, 128}, {"isize", true, 32},
};

Outcome expected(const Type& ty, const u8* t, usize len, u32 radix) {
  if (ty.bits == 128) return expect_wide(t, len, radix, ty.is_signed);
  u64 pos_max = ty.is_signed ? (1ull << (ty.bits - 1)) - 1
                : ty.bits == 64 ? ~0ull
                                : (1ull << ty.bits) - 1;
  u64 neg_max = ty.is_signed ? 1ull << (ty.bits - 1) : 0;
  return expect_narrow(t, len, radix, ty.is_signed, pos_max, neg_max);
}

Outcome parse(int which, const u8* t, usize len, u32 radix) {
  namespace n = quon::core::num;
  switch (which) {
    case 0: return got_of(n::u8_from_ascii_radix(t, len, radix));
    case 1: return got_of(n::u16_from_ascii_radix(t, len, radix));
    case 2: return got_of(n::u32_from_ascii_radix(t, len, radix));
    case 3: return got_of(n::u64_from_ascii_radix(t, len, radix));
    case 4: return got_of(n::u128_from_ascii_radix(t, len, radix));
    case 5: return got_of(n::usize_from_ascii_radix(t, len, radix));
    case 6: return got_of(n::i8_from_ascii_radix(t, len, radix));
    case 7: return got_of(n::i16_from_ascii_radix(t, len, radix));
    case 8: return got_of(n::i32_from_ascii_radix(t, len, radix));
    case 9: return got_of(n::i64_from_ascii_radix(t, len, radix));
    case 10: return got_of(n::i128_from_ascii_radix(t, len, radix));
    default: return got_of(n::isize_from_ascii_radix(t, len, radix));
  }
}

Outcome parse_nonzero(int which, Str s) {
  namespace nz = quon::core::num::nonzero;
  switch (which) {
    case 0: return got_of(nz::from_str_u8(s));
    case 1: return got_of(nz::from_str_u16(s));
    case 2: return got_of(nz::from_str_u32(s));
    case 3: return got_of(nz::from_str_u64(s));
    case 4: return got_of(nz::from_str_u128(s));
    case 5: return got_of(nz::from_str_usize(s));
    case 6: return got_of(nz::from_str_i8(s));
    case 7: return got_of(nz::from_str_i16(s));
    case 8: return got_of(nz::from_str_i32(s));
    case 9: return got_of(nz::from_str_i64(s));
    case 10: return got_of(nz::from_str_i128(s));
    default: return got_of(nz::from_str_isize(s));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  const int which = int(in.take<u8>() % 12);
  u32 radix = 2 + in.take<u8>() % 35;
  const u8 shape = in.take<u8>();
  const bool mapped = shape & 1, nonzero = shape & 8;
  if (nonzero) radix = 10;
  Slice<const u8> raw = in.rest();

  ::std::vector<u8> text;
  if (mapped) {
    if (shape & 2) text.push_back((shape & 4) ? '-' : '+');
    static const char LOWER[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char UPPER[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (usize i = 0; i < raw.len; ++i) {
      u8 b = raw.ptr[i];
      text.push_back(u8(((b & 0x80) ? UPPER : LOWER)[(b & 0x7F) % radix]));
    }
  } else {
    text.assign(raw.ptr, raw.ptr + raw.len);
  }
  // Exactly the text's length, so a read past the end is reported.
  u8* t = new u8[text.size()];
  if (!text.empty()) ::std::memcpy(t, text.data(), text.size());
  const usize len = text.size();

  const Type& ty = TYPES[which];
  Outcome want = expected(ty, t, len, radix);
  Outcome got = parse(which, t, len, radix);
  if (!same(got, want)) fail(ty.name, radix, t, len, got, want);

  if (nonzero) {
    // The non-zero parsers take text; any bytes are fine to them, but their contract is UTF-8.
    bool ascii = true;
    for (usize i = 0; i < len; ++i) ascii = ascii && t[i] < 0x80;
    if (ascii) {
      if (want.ok && want.bits == U128{0, 0}) want = err_of(IntErrorKind::Zero);
      Outcome nz = parse_nonzero(which, Str{reinterpret_cast<const char*>(t), len});
      if (!same(nz, want)) fail(ty.name, 10, t, len, nz, want);
    }
  }
  delete[] t;
  return 0;
}
