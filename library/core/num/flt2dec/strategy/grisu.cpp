#include "core/num/flt2dec/strategy/grisu.h"

#include "core/fmt/num.h"
#include "core/internal/u128.h"
#include "core/num/flt2dec.h"
#include "core/panicking.h"

namespace quon::core::num::flt2dec::strategy::grisu {

using diy_float::Fp;

namespace {

constexpr u32 POW10_UP_TO_9[10] = {1,      10,      100,      1000,      10000,
                                   100000, 1000000, 10000000, 100000000, 1000000000};


struct Kappa {
  u32 kappa;
  u32 ten_kappa;
};
// The largest 10^kappa not above x (x > 0), without a loop: the bit length times log10(2)
// (1233 / 4096) is kappa or kappa + 1, and one comparison tells which.
Kappa max_pow10_no_more_than(u32 x) {
  u32 bits = 32 - u32(__builtin_clz(x));
  u32 t = (bits * 1233) >> 12;
  u32 k = t - (x < POW10_UP_TO_9[t] ? 1 : 0);
  return Kappa{k, POW10_UP_TO_9[k]};
}

// x / 10^k and its remainder without a division instruction or a branch per k: x, shifted
// right by PRE[k], times MUL[k], keeps the high word shifted right by SHR[k]. Each triple
// satisfies mul * (10^k >> pre) - 2^(32 + shr) <= 2^(32 + shr - (32 - pre)), which makes
// the quotient exact for every 32-bit x (k = 0 is x itself).
struct QuotRem {
  u32 q, r;
};
constexpr u8 DIV_PRE[10] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr u32 DIV_MUL[10] = {0,          3435973837u, 1374389535u, 274877907u,  3518437209u,
                             351843721u, 1125899907u, 1801439851u, 1441151881u, 1152921505u};
constexpr u8 DIV_SHR[10] = {0, 3, 5, 6, 13, 12, 18, 22, 25, 27};
constexpr u32 div_pow10(u32 x, u32 k) {
  if (k == 0) return x;
  return u32((u64(x >> DIV_PRE[k]) * DIV_MUL[k]) >> 32) >> DIV_SHR[k];
}
static_assert(div_pow10(4294967295u, 9) == 4u && div_pow10(4294967295u, 5) == 42949u &&
              div_pow10(999999999u, 9) == 0u && div_pow10(1000000000u, 9) == 1u &&
              div_pow10(99999u, 5) == 0u && div_pow10(100000u, 5) == 1u &&
              div_pow10(4294967295u, 1) == 429496729u && div_pow10(12345u, 0) == 12345u);
inline QuotRem divrem_pow10(u32 x, u32 k) {
  u32 q = div_pow10(x, k);
  return QuotRem{q, x - q * POW10_UP_TO_9[k]};
}

// Writes the n lowest decimal digits of v (v < 10^n, leading zeros kept) to out[0..n),
// two at a time from the end.
inline void put_digits(u8* out, u32 v, u32 n) {
  while (n >= 2) {
    u32 q = v / 100;
    u32 p = v - q * 100;
    n -= 2;
    out[n] = u8(core::fmt::num::DEC_DIGITS_LUT[2 * p]);
    out[n + 1] = u8(core::fmt::num::DEC_DIGITS_LUT[2 * p + 1]);
    v = q;
  }
  if (n != 0) out[0] = u8('0' + v);
}

// A fraction rem / 2^e (e = 32 + e_hi, rem < 2^e) times 10^n, n <= 9: the integer part,
// below 10^n, and the new fraction. Two partial products: rem's high word is below 2^28.
struct Block {
  u32 digits;
  u64 rem;
};
inline Block frac_block(u64 rem, u32 n, u32 e_hi, u32 mask_hi) {
  u32 m = POW10_UP_TO_9[n];
  u64 lo = u64(u32(rem)) * m;
  u64 hi = u64(u32(rem >> 32)) * m + (lo >> 32);
  return Block{u32(hi >> e_hi), (u64(u32(hi) & mask_hi) << 32) | u32(lo)};
}

// Fp::mul_high_word of f = a * 2^32 by c, from the word itself.
inline u64 mul_word(u32 a, u64 c) {
  u64 ac = u64(a) * u32(c >> 32), ad = u64(a) * u32(c);
  return ac + ((ad + (u64(1) << 31)) >> 32);
}

// floor(n * log10(2)) for n in 0..64, as a multiply and a shift.
constexpr u32 log10_floor_pow2(u32 n) { return (n * 1233) >> 12; }
constexpr bool log10_floor_pow2_exact() {
  for (u32 n = 0; n < 64; ++n) {
    u64 p = u64(1) << n;
    u32 digits = 0;
    for (u64 x = p; x >= 10; x /= 10) ++digits;
    if (log10_floor_pow2(n) != digits) return false;
  }
  return log10_floor_pow2(64) == 19;
}
static_assert(log10_floor_pow2_exact());

void check(bool ok, Str message) {
  if (!ok) [[unlikely]]
    core::panicking::panic(message, QUON_HERE);
}

// Moves the last digit down while that stays inside the interval and gets nearer the
// value; gives up when the answer is not provably the nearest shortest one.
// Whether the digits buf[0..len) are proven (the last one possibly lowered).
[[gnu::always_inline]] inline bool round_and_weed(u8* buf, usize len, u64 remainder,
                                                  u64 threshold, u64 plus1v, u64 ten_kappa,
                                                  u64 ulp) {
  u64 plus1v_down = plus1v + ulp;
  u64 plus1v_up = plus1v - ulp;
  u64 plus1w = remainder;
  u8& last = buf[len - 1];
  while (plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
         (plus1w + ten_kappa < plus1v_up ||
          plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
    --last;
    plus1w += ten_kappa;
  }
  // Two candidates within the error of the product: not provable.
  if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
      (plus1w + ten_kappa < plus1v_down ||
       plus1v_down - plus1w >= plus1w + ten_kappa - plus1v_down))
    return false;
  if (2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp) return true;
  return false;
}

Option<Digits> possibly_round(u8* buf, usize buf_len, usize len, i16 exp, i16 limit,
                              u64 remainder, u64 ten_kappa, u64 ulp) {
  if (ulp >= ten_kappa) return None;
  if (ten_kappa - ulp <= ulp) return None;
  // Truncating is certainly right: the value and its error stay below half a unit.
  if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp)
    return Digits{len, exp};
  // Rounding up is certainly right: even the lowest possible value is above half.
  if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
    if (Option<u8> c = round_up(buf, len)) {
      ++exp;
      if (exp > limit && len < buf_len) buf[len++] = *c;
    }
    return Digits{len, exp};
  }
  return None;
}

}  // namespace

namespace {

// The table index for a gamma, range / domain of the way along: the quotient by a
// multiply and a shift, the same as the division for every offset gamma the table
// can be asked for (checked below over twice the table's domain).
constexpr i32 OFFSET = CACHED_POW10_FIRST_E;
constexpr u32 RANGE = u32(CACHED_POW10_LEN) - 1;
constexpr u32 DOMAIN = u32(i32(CACHED_POW10_LAST_E) - i32(CACHED_POW10_FIRST_E));
constexpr u32 INDEX_MUL = 78915;
constexpr u32 INDEX_SHIFT = 21;
constexpr u32 cached_index(u32 x) { return (x * INDEX_MUL) >> INDEX_SHIFT; }
constexpr bool index_matches_division() {
  for (u32 x = 0; x <= 2 * DOMAIN; ++x)
    if (cached_index(x) != x * RANGE / DOMAIN) return false;
  return true;
}
static_assert(index_matches_division());

}  // namespace

CachedPower cached_power(i16 alpha, i16 gamma) {
  (void)alpha;
  const CachedPow10& c = CACHED_POW10[cached_index(u32(i32(gamma) - OFFSET))];
  return CachedPower{c.k, Fp{c.f, c.e}};
}

namespace {

// format_shortest_opt's body, inlined into format_shortest so the answer needs no trip
// through memory.
// The digit count, 0 when the digits are not proven; the exponent goes to x.
[[gnu::always_inline]] inline usize shortest_opt(const decoder::DecodedFinite& d, u8* buf,
                                                 usize buf_len, i16& x) {
  Fp plus, minus, v;
  i16 minusk;
  u32 m = u32(d.mant), m_minus = u32(d.minus), m_plus = u32(d.plus);
  u32 top = m + m_plus;
  if ((u32(d.mant >> 32) | u32(d.minus >> 32) | u32(d.plus >> 32)) == 0 && top >= m) {
    // Every f32 and 16-bit value: the significands and the upper end fit a word, so the
    // checks, the normalising shift and the products (whose low factor words are zero)
    // are 32-bit work; the sums cannot overflow 64 bits nor reach 2^61. The same
    // numbers as below.
    check(m > 0, "assertion failed: d.mant > 0"_s);
    check(m_minus > 0, "assertion failed: d.minus > 0"_s);
    check(m_plus > 0, "assertion failed: d.plus > 0"_s);
    check(m >= m_minus, "assertion failed: d.mant.checked_sub(d.minus).is_some()"_s);
    check(buf_len >= MAX_SIG_DIGITS, "assertion failed: buf.len() >= MAX_SIG_DIGITS"_s);
    u32 lz = u32(__builtin_clz(top));
    i16 exp = i16(d.exp - i16(lz + 32));
    CachedPower cached = cached_power(i16(ALPHA - exp - 64), i16(GAMMA - exp - 64));
    minusk = cached.k;
    i16 e = i16(exp + cached.fp.e + 64);
    plus = Fp{mul_word(top << lz, cached.fp.f), e};
    minus = Fp{mul_word((m - m_minus) << lz, cached.fp.f), e};
    v = Fp{mul_word(m << lz, cached.fp.f), e};
  } else {
    check(d.mant > 0, "assertion failed: d.mant > 0"_s);
    check(d.minus > 0, "assertion failed: d.minus > 0"_s);
    check(d.plus > 0, "assertion failed: d.plus > 0"_s);
    check(d.mant + d.plus > d.mant, "assertion failed: d.mant.checked_add(d.plus).is_some()"_s);
    check(d.mant >= d.minus, "assertion failed: d.mant.checked_sub(d.minus).is_some()"_s);
    check(buf_len >= MAX_SIG_DIGITS, "assertion failed: buf.len() >= MAX_SIG_DIGITS"_s);
    check(d.mant + d.plus < (u64(1) << 61), "assertion failed: d.mant + d.plus < (1 << 61)"_s);

    plus = Fp{d.mant + d.plus, d.exp}.normalize();
    minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
    v = Fp{d.mant, d.exp}.normalize_to(plus.e);

    CachedPower cached = cached_power(i16(ALPHA - plus.e - 64), i16(GAMMA - plus.e - 64));
    minusk = cached.k;
    if (((d.mant + d.plus) >> 32) == 0) {
      // Significands of up to 32 bits leave the low words zero: half the partial
      // products, the same results.
      plus = plus.mul_high_word(cached.fp);
      minus = minus.mul_high_word(cached.fp);
      v = v.mul_high_word(cached.fp);
    } else {
      plus = plus.mul(cached.fp);
      minus = minus.mul(cached.fp);
      v = v.mul(cached.fp);
    }
  }

  // Widen the interval by one unit each way for the error of the products; digits are
  // generated from the upper end.
  //
  // The product window puts e in 32..60, so a value's integer part is its high word
  // shifted and its fraction keeps the high word's low bits: 32-bit operations on this
  // target, no 64-bit shift by a variable count.
  u64 plus1 = plus.f + 1;
  u64 minus1 = minus.f - 1;
  u32 e = u32(-plus.e);
  u32 e_hi = e - 32;
  u32 mask_hi = (u32(1) << e_hi) - 1;
  u32 plus1int = u32(plus1 >> 32) >> e_hi;
  u64 plus1frac = (u64(u32(plus1 >> 32) & mask_hi) << 32) | u32(plus1);

  Kappa max = max_pow10_no_more_than(plus1int);
  usize i = 0;
  x = i16(i32(max.kappa) - minusk + 1);
  u64 delta1 = plus1 - minus1;
  u64 delta1frac = (u64(u32(delta1 >> 32) & mask_hi) << 32) | u32(delta1);

  // The digit loop stops at the first digit after which the remainder is below delta1.
  // The remainder only grows with the number of digits dropped, so that stop is found
  // without a test per digit: from delta1 alone follows a position where the remainder is
  // certainly small enough (every remainder there is below delta1), one position further
  // needs one test, and further ones only add the zero digits the number has there. The
  // digits up to the stop are then written in pairs from the integer they make up.
  //
  // The remainder after an integer digit is (r << e) + plus1frac with plus1frac below
  // 2^e, so comparing it with delta1 is comparing r with delta1's integer part, then the
  // fractions: 32-bit work.
  u32 delta1_int = u32(delta1 >> 32) >> e_hi;
  bool frac_below = plus1frac < delta1frac;
  if (delta1_int != 0 || frac_below) {
    // The stop lies in the integer part: after kappa + 1 - k digits, k the number of
    // integer digits dropped.
    u32 k;
    u32 q;
    bool drop_zeros = delta1_int == 0;
    if (drop_zeros) {
      // Only a remainder of 0 is small enough: the stop is past the trailing zeros.
      k = 0;
      q = plus1int;
    } else {
      // Dropping t digits, 10^t <= delta1_int, always leaves a remainder small enough.
      k = max_pow10_no_more_than(delta1_int).kappa;
      q = div_pow10(plus1int, k);
      if (k < max.kappa) {
        u32 q1 = q / 10;
        u32 r1 = plus1int - q1 * POW10_UP_TO_9[k + 1];
        if (r1 < delta1_int || (r1 == delta1_int && frac_below)) {
          ++k;
          q = q1;
          drop_zeros = true;
        }
      }
    }
    usize n = usize(max.kappa - k + 1);
    put_digits(buf, q, u32(n));
    u32 r = plus1int - q * POW10_UP_TO_9[k];
    // Zero digits dropped from the end leave the remainder as it is. The first digit is
    // never '0'.
    if (drop_zeros)
      while (buf[n - 1] == '0') {
        --n;
        ++k;
      }
    // r and 10^k are at most the integer part, so shifted by e_hi they fit a word.
    return round_and_weed(buf, n, (u64(r << e_hi) << 32) + plus1frac, delta1, plus1 - v.f,
                          u64(POW10_UP_TO_9[k] << e_hi) << 32, 1)
               ? n
               : 0;
  }

  // Every integer digit, then fraction digits. Here delta1 < 2^e; j0, the least count of
  // fraction digits with 2^e <= delta1 * 10^j0, certainly stops (the remainder is below
  // 2^e); j0 - 1 digits may (one test), and fewer only by dropping zero digits.
  i = usize(max.kappa + 1);
  put_digits(buf, plus1int, u32(i));
  u32 a = e - (64 - u32(__builtin_clzll(delta1)));  // 2^e / delta1 in (2^a, 2^(a+1)]
  u32 j0 = log10_floor_pow2(a + 1) + 1;              // j0 or j0 + 1
  if (j0 > 1 && delta1 * internal::u128::POW10.v[j0 - 1].lo >= (u64(1) << e)) --j0;
  if (i + j0 > buf_len) return 0;  // never for a decoded float; the fallback answers anyway
  u64 one = u64(u32(1) << e_hi) << 32;  // 2^e
  u32 j = j0 - 1;
  u64 r = plus1frac;
  u64 base = plus1frac;  // the remainder after the first nine digits when j > 9
  if (j != 0) {
    Block b = frac_block(plus1frac, j < 9 ? j : 9, e_hi, mask_hi);
    put_digits(buf + i, b.digits, j < 9 ? j : 9);
    r = b.rem;
    if (j > 9) {
      base = b.rem;
      b = frac_block(base, j - 9, e_hi, mask_hi);
      put_digits(buf + i + 9, b.digits, j - 9);
      r = b.rem;
    }
    i += j;
  }
  if (j != 0 && r < delta1 * internal::u128::POW10.v[j].lo) {
    u32 kept = j;
    while (kept > 1 && buf[i - 1] == '0') {
      --i;
      --kept;
    }
    if (kept != j) r = kept <= 9 ? frac_block(plus1frac, kept, e_hi, mask_hi).rem
                                 : frac_block(base, kept - 9, e_hi, mask_hi).rem;
    j = kept;
  } else {
    u64 r10 = r * 10;  // r < 2^e <= 2^60
    u32 h = u32(r10 >> 32);
    buf[i++] = u8('0' + (h >> e_hi));
    r = (u64(h & mask_hi) << 32) | u32(r10);
    j = j0;
  }
  u64 ulp = internal::u128::POW10.v[j].lo;
  return round_and_weed(buf, i, r, delta1 * ulp, (plus1 - v.f) * ulp, one, ulp) ? i : 0;
}

}  // namespace

Option<Digits> format_shortest_opt(const decoder::DecodedFinite& d, u8* buf, usize buf_len) {
  i16 x;
  if (usize n = shortest_opt(d, buf, buf_len, x)) return Digits{n, x};
  return None;
}

Option<Digits> format_exact_opt(const decoder::DecodedFinite& d, u8* buf, usize buf_len,
                                i16 limit) {
  check(d.mant > 0, "assertion failed: d.mant > 0"_s);
  check(d.mant < (u64(1) << 61), "assertion failed: d.mant < (1 << 61)"_s);
  check(buf_len > 0, "assertion failed: !buf.is_empty()"_s);

  Fp v = Fp{d.mant, d.exp}.normalize();
  CachedPower cached = cached_power(i16(ALPHA - v.e - 64), i16(GAMMA - v.e - 64));
  i16 minusk = cached.k;
  v = v.mul(cached.fp);

  u32 e = u32(-v.e);
  u64 frac_mask = (u64(1) << e) - 1;
  u32 vint = u32(v.f >> e);
  u64 vfrac = v.f & frac_mask;

  // With no fraction the integer part alone cannot show where the error lies.
  if (vfrac == 0 && (buf_len >= 11 || vint < POW10_UP_TO_9[buf_len - 1])) return None;

  u64 err = 1;
  Kappa max = max_pow10_no_more_than(vint);
  i16 exp = i16(i32(max.kappa) - minusk + 1);
  if (exp <= limit)
    return possibly_round(buf, buf_len, 0, exp, limit, v.f / 10, u64(max.ten_kappa) << e,
                          err << e);
  usize len = usize(exp - limit) < buf_len ? usize(exp - limit) : buf_len;

  usize i = 0;
  u32 kappa = max.kappa;
  u32 remainder = vint;
  for (;;) {
    QuotRem d = divrem_pow10(remainder, kappa);
    buf[i++] = u8('0' + d.q);
    if (i == len) {
      u64 vrem = (u64(d.r) << e) + vfrac;
      return possibly_round(buf, buf_len, len, exp, limit, vrem, u64(POW10_UP_TO_9[kappa]) << e,
                            err << e);
    }
    if (i > max.kappa) break;
    --kappa;
    remainder = d.r;
  }

  u32 e_hi = e - 32;  // as in the shortest loop: e is in 32..60
  u32 mask_hi = (u32(1) << e_hi) - 1;
  u64 rem = vfrac;
  u64 maxerr = u64(1) << (e - 1);
  while (err < maxerr) {
    rem *= 10;
    err *= 10;
    u32 hi = u32(rem >> 32);
    buf[i++] = u8('0' + (hi >> e_hi));
    u64 r = (u64(hi & mask_hi) << 32) | u32(rem);
    if (i == len) return possibly_round(buf, buf_len, len, exp, limit, r, u64(1) << e, err);
    rem = r;
  }
  return None;
}

Digits format_shortest(const decoder::DecodedFinite& d, u8* buf, usize buf_len) {
  // The count and exponent are stored into the result one by one: read back as one
  // wide word they would wait for both stores.
  i16 x;
  if (usize n = shortest_opt(d, buf, buf_len, x)) [[likely]]
    return Digits{n, x};
  return dragon::format_shortest(d, buf, buf_len);
}

Digits format_exact(const decoder::DecodedFinite& d, u8* buf, usize buf_len, i16 limit) {
  if (Option<Digits> r = format_exact_opt(d, buf, buf_len, limit)) return *r;
  return dragon::format_exact(d, buf, buf_len, limit);
}

}  // namespace quon::core::num::flt2dec::strategy::grisu
