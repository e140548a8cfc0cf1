// Integer parsing against a big-integer model: the model reads the same text digit by digit
// with unbounded arithmetic, so it knows at which digit (if any) the value leaves the
// target's range, independently of the library's fixed-width overflow checks.
#include "core/num.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/num/nonzero.h"
#include "support/panic_capture.h"
#include "support/test_sink.h"

namespace num = quon::core::num;
using num::IntErrorKind;
using quon::I128;
using quon::U128;
using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;

namespace {

// Unbounded non-negative integer, little-endian 32-bit limbs.
struct Big {
  // Zero is the empty vector, and the top limb is never zero between calls. cmp and is_zero depend
  // on this, so an operation that can clear the top limb must trim.
  std::vector<u32> limbs;
  // Computes value * m + a in place, with a entering as the first carry. The largest step,
  // (2^32-1)^2 + (2^32-1), still fits 64 bits, so the carry stays within one limb. m must not be
  // zero, or zero limbs would remain.
  void mul_add(u32 m, u32 a) {
    u64 carry = a;
    for (u32& l : limbs) {
      u64 t = u64(l) * m + carry;
      l = u32(t);
      carry = t >> 32;
    }
    // Skipping a zero carry keeps zero empty, so leading zeros in a text add no limbs.
    if (carry) limbs.push_back(u32(carry));
  }
  // Long division from the top limb down: leaves the quotient in place and returns the remainder.
  // Since r < d, each partial quotient fits 32 bits. d must not be zero.
  u32 divmod(u32 d) {
    u64 r = 0;
    for (usize i = limbs.size(); i-- > 0;) {
      u64 t = (r << 32) | limbs[i];
      limbs[i] = u32(t / d);
      r = t % d;
    }
    trim();
    return u32(r);
  }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  bool is_zero() const { return limbs.empty(); }
  // One limb past k / 32 full ones holds the bit: k = 127 gives four limbs with the top bit set, k
  // = 128 gives five with 1 in the last.
  static Big pow2(unsigned k) {
    Big b;
    b.limbs.assign(k / 32 + 1, 0);
    b.limbs[k / 32] = 1u << (k % 32);
    return b;
  }
  Big minus_one() const {
    Big b = *this;
    // The borrow stops at the first limb that was nonzero before its decrement; zero limbs wrap to
    // 0xFFFFFFFF and pass it on. 2^32, limbs {0, 1}, becomes {0xFFFFFFFF, 0}, and trim then drops
    // the top limb.
    for (u32& l : b.limbs)
      if (l-- != 0) break;
    b.trim();
    return b;
  }
  Big plus_one() const {
    Big b = *this;
    b.mul_add(1, 1);
    return b;
  }
  friend int cmp(const Big& a, const Big& b) {
    // More limbs means a larger value only because neither side carries zero limbs at the top.
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (usize i = a.limbs.size(); i-- > 0;)
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
  }
  // Keeps just the four lowest limbs. The model calls it after the limit check, when the magnitude
  // is at most 2^128 - 1, so nothing is cut off.
  U128 low128() const {
    U128 v{0, 0};
    for (usize i = 0; i < limbs.size() && i < 4; ++i) {
      if (i < 2)
        v.lo |= u64(limbs[i]) << (32 * i);
      else
        v.hi |= u64(limbs[i]) << (32 * (i - 2));
    }
    return v;
  }
  std::string to_radix(u32 radix) const {
    if (is_zero()) return "0";
    // Works on a copy because divmod destroys its value. Digits come out lowest first, hence the
    // insertion at the front.
    Big b = *this;
    std::string s;
    while (!b.is_zero())
      s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[b.divmod(radix)]);
    return s;
  }
};

struct Outcome {
  bool ok;
  IntErrorKind kind;
  U128 bits;  // the value's two's-complement pattern, sign-extended to 128 bits
  // Compares the kind for errors and the bits for values; the other field is only a filler.
  bool operator==(const Outcome& o) const {
    return ok == o.ok && (ok ? bits == o.bits : kind == o.kind);
  }
};

std::string describe(const Outcome& o) {
  if (!o.ok) return "error " + std::to_string(int(o.kind));
  return "value " + std::to_string(o.bits.hi) + ":" + std::to_string(o.bits.lo);
}

// The model: the documented rules, read step by step with unbounded values.
Outcome model(const std::string& s, u32 radix, unsigned bits, bool is_signed) {
  auto err = [](IntErrorKind k) { return Outcome{false, k, {}}; };
  if (s.empty()) return err(IntErrorKind::Empty);
  if (s == "+" || s == "-") return err(IntErrorKind::InvalidDigit);
  usize i = 0;
  bool neg = false;
  if (s[0] == '+') i = 1;
  // For an unsigned target the '-' is not skipped, so the digit loop meets it and reports
  // InvalidDigit.
  if (s[0] == '-' && is_signed) i = 1, neg = true;
  // The limit is a magnitude, so a negative value may go one further: for i8 it is 128 after '-'
  // and 127 otherwise; for u8 it is 255.
  Big limit = is_signed ? Big::pow2(bits - 1) : Big::pow2(bits);
  if (!neg) limit = limit.minus_one();
  Big v;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // 99 exceeds the largest radix, 36, so a character that is no digit or letter fails in every
    // radix.
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'z' ? c - 'a' + 10
            : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                   : 99;
    // The order inside the loop fixes which error wins. "3000x" into u8 passes 255 at its third
    // digit and reports PosOverflow before the 'x' is read.
    if (d >= int(radix)) return err(IntErrorKind::InvalidDigit);
    v.mul_add(radix, u32(d));
    if (cmp(v, limit) > 0) return err(neg ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow);
  }
  U128 m = v.low128();
  // Two's complement negation: invert and add one, carrying into hi only when lo is zero.
  // Magnitude 128 gives lo 0xFFFFFFFFFFFFFF80 and hi all ones; "-0" gives zero in both halves.
  if (neg) m = U128{~m.lo + 1, ~m.hi + (m.lo == 0 ? 1 : 0)};
  return Outcome{true, {}, m};
}

// Brings each result into the form the model produces, so one comparison serves all widths. An i8
// of -1 becomes all ones in both halves.
template <class T>
U128 widen(T v) {
  if constexpr (std::is_same_v<T, U128>) {
    return v;
  } else if constexpr (std::is_same_v<T, I128>) {
    return U128{v.lo, v.hi};
  } else if constexpr (std::is_signed_v<T>) {
    quon::i64 x = v;
    return U128{u64(x), x < 0 ? ~0ull : 0};
  } else {
    return U128{u64(v), 0};
  }
}

template <class T>
Outcome run(num::ParseResult<T> (*parse)(const u8*, quon::usize, u32), const std::string& s,
            u32 radix) {
  num::ParseResult<T> r = parse(reinterpret_cast<const u8*>(s.data()), s.size(), radix);
  if (r.is_err()) return Outcome{false, r.err().kind, {}};
  return Outcome{true, {}, widen(r.value())};
}

// The std::function hides the result type, which lets parsers of different widths share one list.
struct Target {
  const char* name;
  unsigned bits;
  bool is_signed;
  std::function<Outcome(const std::string&, u32)> parse;
};

template <class T>
Target target(const char* name, unsigned bits,
              num::ParseResult<T> (*parse)(const u8*, quon::usize, u32)) {
  // I128 is named separately because std::is_signed_v is false for class types.
  return Target{name, bits, std::is_signed_v<T> || std::is_same_v<T, I128>,
                [parse](const std::string& s, u32 radix) { return run<T>(parse, s, radix); }};
}

const std::vector<Target>& targets() {
  // Built once and kept for the whole run, so the references that callers take stay valid. usize
  // and isize are listed as 32 bits wide.
  static const std::vector<Target> all = {
      target("u8", 8, num::u8_from_ascii_radix),
      target("u16", 16, num::u16_from_ascii_radix),
      target("u32", 32, num::u32_from_ascii_radix),
      target("u64", 64, num::u64_from_ascii_radix),
      target("u128", 128, num::u128_from_ascii_radix),
      target("usize", 32, num::usize_from_ascii_radix),
      target("i8", 8, num::i8_from_ascii_radix),
      target("i16", 16, num::i16_from_ascii_radix),
      target("i32", 32, num::i32_from_ascii_radix),
      target("i64", 64, num::i64_from_ascii_radix),
      target("i128", 128, num::i128_from_ascii_radix),
      target("isize", 32, num::isize_from_ascii_radix),
  };
  return all;
}

void check(const Target& t, const std::string& s, u32 radix) {
  Outcome want = model(s, radix, t.bits, t.is_signed);
  Outcome got = t.parse(s, radix);
  // A failed ASSERT leaves only this helper; the loops of the calling test go on with their next
  // input.
  ASSERT_TRUE(got == want) << t.name << " radix " << radix << " \"" << s << "\": want "
                           << describe(want) << ", got " << describe(got);
}

TEST(IntegerParse, AgreesWithTheBigIntegerModel) {
  std::mt19937 rng(31337);
  // Mostly the direct neighbours of the accepted ranges: '/' and ':' around the digits, '@' and
  // '[' around the capitals, '`' and '{' around the small letters. The NUL checks that the given
  // length ends the text, not a terminator.
  const char junk[] = {' ', '/', ':', '@', '[', '`', '{', '_', '.', char(0xC3), '\0'};
  for (int iter = 0; iter < 40000; ++iter) {
    const Target& t = targets()[rng() % targets().size()];
    u32 radix = 2 + rng() % 35;
    std::string s;
    unsigned sign = rng() % 8;
    if (sign == 0) s += '+';
    if (sign == 1 || sign == 2) s += '-';
    // Lengths around every width's digit count, in every radix.
    usize len = rng() % 50;
    for (usize i = 0; i < len; ++i) {
      u32 d = rng() % radix;
      char c = "0123456789abcdefghijklmnopqrstuvwxyz"[d];
      // Small and capital letters lie 32 apart in ASCII; mixing them checks that case doesn't
      // matter.
      if (c > '9' && rng() % 2) c = char(c - 32);
      s += c;
    }
    // The position may also be that of the sign, which then turns into a bad character.
    if (!s.empty() && rng() % 6 == 0) s[rng() % s.size()] = junk[rng() % sizeof junk];
    check(t, s, radix);
  }
}

TEST(IntegerParse, EveryWidthsLimitsInEveryRadix) {
  for (const Target& t : targets()) {
    Big max = (t.is_signed ? Big::pow2(t.bits - 1) : Big::pow2(t.bits)).minus_one();
    // The magnitude of the signed minimum, 128 for i8. Unsigned targets go through the same loop,
    // where the '-' itself must be refused.
    Big min_mag = Big::pow2(t.bits - 1);
    for (u32 radix = 2; radix <= 36; ++radix) {
      for (const Big& b : {max, max.plus_one(), max.minus_one()}) {
        check(t, b.to_radix(radix), radix);
        check(t, "+" + b.to_radix(radix), radix);
        // Leading zeros lengthen the text without changing the value, so a parser that judged
        // overflow by digit count alone would differ here.
        check(t, "0000" + b.to_radix(radix), radix);
      }
      for (const Big& b : {min_mag, min_mag.plus_one(), min_mag.minus_one()})
        check(t, "-" + b.to_radix(radix), radix);
      // Overflow comes first when a bad digit follows it.
      check(t, max.plus_one().to_radix(radix) + "!", radix);
    }
  }
}

TEST(IntegerParse, SignsAndSmallCases) {
  struct Row {
    const char* text;
    const char* type;
    IntErrorKind kind;
  } errors[] = {
      {"", "u32", IntErrorKind::Empty},           {"+", "i32", IntErrorKind::InvalidDigit},
      {"-", "u8", IntErrorKind::InvalidDigit},    {"-5", "u32", IntErrorKind::InvalidDigit},
      {"-0", "u64", IntErrorKind::InvalidDigit},  {"256", "u8", IntErrorKind::PosOverflow},
      {"-129", "i8", IntErrorKind::NegOverflow},  {"12a", "u32", IntErrorKind::InvalidDigit},
      {" 1", "i32", IntErrorKind::InvalidDigit},  {"1 ", "i32", IntErrorKind::InvalidDigit},
      {"+-1", "i32", IntErrorKind::InvalidDigit}, {"0x10", "u32", IntErrorKind::InvalidDigit},
      {"3000x", "u8", IntErrorKind::PosOverflow},
  };
  for (const Row& r : errors) {
    // Each type name in the table must match an entry of targets(), as t is used without a
    // fallback.
    const Target* t = nullptr;
    for (const Target& c : targets())
      if (std::string(c.name) == r.type) t = &c;
    Outcome o = t->parse(r.text, 10);
    EXPECT_FALSE(o.ok) << r.text;
    EXPECT_EQ(o.kind, r.kind) << r.text << " into " << r.type;
  }
  auto v = num::i32_from_ascii_radix(reinterpret_cast<const u8*>("+7"), 2, 10);
  ASSERT_TRUE(v.is_ok());
  EXPECT_EQ(v.value(), 7);
  auto z = num::u32_from_ascii_radix(reinterpret_cast<const u8*>("zZ"), 2, 36);
  ASSERT_TRUE(z.is_ok());
  // Both cases of the letter count as 35, giving 1295.
  EXPECT_EQ(z.value(), 35u * 36 + 35);
}

TEST(IntegerParse, NonZeroRejectsEveryZero) {
  using namespace quon;
  // "-0" parses as a valid signed zero, so it's the nonzero step that must refuse it.
  for (const char* zero : {"0", "-0", "+000", "00"}) {
    Str s = Str::from_cstr(zero);
    auto a = num::nonzero::from_str_i32(s);
    ASSERT_TRUE(a.is_err()) << zero;
    EXPECT_EQ(a.err().kind, IntErrorKind::Zero);
    auto b = num::nonzero::from_str_i128(s);
    ASSERT_TRUE(b.is_err());
    EXPECT_EQ(b.err().kind, IntErrorKind::Zero);
  }
  // "-0" into an unsigned type fails earlier, at the '-'.
  EXPECT_EQ(num::nonzero::from_str_u8("-0"_s).err().kind, IntErrorKind::InvalidDigit);
  // Errors of the integer parse come through with their own kind and aren't turned into Zero.
  EXPECT_EQ(num::nonzero::from_str_u8("256"_s).err().kind, IntErrorKind::PosOverflow);
  EXPECT_EQ(num::nonzero::from_str_u64(""_s).err().kind, IntErrorKind::Empty);
  auto ok = num::nonzero::from_str_u128("340282366920938463463374607431768211455"_s);
  ASSERT_TRUE(ok.is_ok());
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(ok.value(), (U128{~0ull, ~0ull}));
  EXPECT_EQ(num::nonzero::from_str_isize("-2147483648"_s).value(), INT32_MIN);
}

TEST(IntegerParse, ErrorTexts) {
  using namespace quon_test;
  const char* display[] = {
      "cannot parse integer from empty string", "invalid digit found in string",
      "number too large to fit in target type", "number too small to fit in target type",
      "number would be zero for non-zero type"};
  const char* names[] = {"Empty", "InvalidDigit", "PosOverflow", "NegOverflow", "Zero"};
  // k serves both as the enum value and as the index, so both tables must follow the numeric order
  // of IntErrorKind.
  for (u8 k = 0; k < 5; ++k) {
    ::num::ParseIntError e{IntErrorKind(k)};
    EXPECT_EQ(format_with(&::num::error::display_parse_int_error, e, {}), display[k]);
    EXPECT_EQ(format_with(&::num::error::debug_parse_int_error, e, {}),
              ::std::string("ParseIntError { kind: ") + names[k] + " }");
  }
  ::num::ParseIntError e{IntErrorKind::Zero};
  EXPECT_EQ(format_with(&::num::error::debug_parse_int_error, e, {.alternate = true}),
            "ParseIntError {\n    kind: Zero,\n}");
  // The message has 38 characters, so width 40 puts two spaces in front.
  EXPECT_EQ(format_with(&::num::error::display_parse_int_error, e,
                        {.align = Alignment::Right, .width = 40}),
            "  number would be zero for non-zero type");
  ::num::TryFromIntError t;
  EXPECT_EQ(format_with(&::num::error::display_try_from_int_error, t, {}),
            "out of range integral type conversion attempted");
  EXPECT_EQ(format_with(&::num::error::debug_try_from_int_error, t, {}), "TryFromIntError(())");
}

TEST(IntegerParse, RadixOutsideTheRangePanics) {
  using namespace quon::test::panic_names;
  quon::test::PanicCapture cap;
  const u8 text[] = {'1'};
  EXPECT_EQ(cap.caught_text([&] { (void)num::u64_from_ascii_radix(text, 1, 37); }),
            "from_ascii_radix: radix must lie in the range `[2, 36]` - found 37");
  // The text is empty as well, so this also pins the order: the radix is checked before the input,
  // or the result would be an Empty error instead of a panic.
  EXPECT_EQ(cap.caught_text([&] { (void)num::i8_from_ascii_radix(text, 0, 1); }),
            "from_ascii_radix: radix must lie in the range `[2, 36]` - found 1");
}

}  // namespace
