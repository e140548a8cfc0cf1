#include "std/backtrace_qn/symbolize/inflate.h"

namespace quon::std::backtrace_qn::symbolize::inflate {

namespace {

constexpr unsigned FAST_BITS = 10;
constexpr unsigned MAX_BITS = 15;

// A canonical prefix code: a direct table for codes of up to FAST_BITS bits (entry: symbol
// in the low 9 bits, code length above; 0 = longer code or none), and the counts and
// symbols in code order for the longer ones.
struct Huffman {
  u16 fast[1u << FAST_BITS];
  u16 count[MAX_BITS + 1];
  u16 symbol[320];
};

// Builds the code from `n` lengths. Over-subscribed lengths are refused; an incomplete
// code is allowed (its unused patterns fail when met).
bool build(Huffman& h, const u8* lengths, unsigned n) {
  for (auto& c : h.count) c = 0;
  for (unsigned i = 0; i < n; ++i) h.count[lengths[i]]++;
  h.count[0] = 0;
  int left = 1;
  for (unsigned len = 1; len <= MAX_BITS; ++len) {
    left <<= 1;
    left -= h.count[len];
    if (left < 0) return false;
  }
  u16 offs[MAX_BITS + 2];
  offs[1] = 0;
  for (unsigned len = 1; len <= MAX_BITS; ++len) offs[len + 1] = u16(offs[len] + h.count[len]);
  for (unsigned i = 0; i < n; ++i)
    if (lengths[i] != 0) h.symbol[offs[lengths[i]]++] = u16(i);
  __builtin_memset(h.fast, 0, sizeof h.fast);
  // Canonical codes, first code of each length, filled bit-reversed (streams are read
  // least significant bit first).
  u32 code = 0;
  unsigned idx = 0;
  for (unsigned len = 1; len <= FAST_BITS; ++len) {
    for (unsigned k = 0; k < h.count[len]; ++k, ++idx, ++code) {
      u32 rev = 0;
      for (unsigned b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
      u16 entry = u16(h.symbol[idx] | (len << 9));
      for (u32 j = rev; j < (1u << FAST_BITS); j += 1u << len) h.fast[j] = entry;
    }
    code <<= 1;
  }
  return true;
}

struct Bits {
  const u8* p;
  const u8* end;
  u64 buf = 0;
  unsigned cnt = 0;
  usize past_end = 0;  // bytes of zeros supplied beyond the input

  // Fills the buffer to at least 56 bits. With 8 bytes of input left it loads them at
  // once and counts only the whole bytes that fit; the bits of the next byte loaded above
  // the count are that byte's own, so loading it again later ORs in the same bits.
  void refill() {
    if (end - p >= 8) {
      u64 v;
      __builtin_memcpy(&v, p, 8);
      buf |= v << cnt;
      p += (63 - cnt) >> 3;
      cnt |= 56;
      return;
    }
    refill_slow();
  }
  [[gnu::noinline]] void refill_slow() {
    while (cnt <= 56) {
      u64 byte;
      if (p < end) {
        byte = *p++;
      } else {
        byte = 0;
        ++past_end;
      }
      buf |= byte << cnt;
      cnt += 8;
    }
  }
  u32 peek(unsigned n) {
    if (cnt < n) refill();
    return u32(buf) & ((1u << n) - 1);
  }
  void drop(unsigned n) {
    buf >>= n;
    cnt -= n;
  }
  u32 take(unsigned n) {
    if (n == 0) return 0;
    u32 v = peek(n);
    drop(n);
    return v;
  }
  // Input bytes consumed so far: the whole bytes read, less the unread whole bytes still
  // buffered; a bit past the end of the real input shows as more than its length.
  bool overran() const { return past_end * 8 > cnt; }
  usize used(const u8* start) const {
    usize read = usize(p - start) + past_end;
    return read - cnt / 8;
  }
};

// -1: malformed.
[[gnu::noinline]] int decode_slow(const Huffman& h, Bits& bits) {
  if (bits.cnt < MAX_BITS) bits.refill();
  int code = 0, first = 0, index = 0;
  for (unsigned len = 1; len <= MAX_BITS; ++len) {
    code |= int(bits.buf & 1);
    bits.drop(1);
    int count = h.count[len];
    if (code - first < count) return h.symbol[index + (code - first)];
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

inline int decode(const Huffman& h, Bits& bits) {
  u16 e = h.fast[bits.peek(FAST_BITS)];
  if (e != 0) {
    bits.drop(e >> 9);
    return e & 0x1ff;
  }
  return decode_slow(h, bits);
}

constexpr u16 LEN_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr u8 LEN_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr u16 DIST_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                               33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                               1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr u8 DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Decoder {
  Huffman lit;
  Huffman dist;
};

bool fixed_codes(Decoder& d) {
  u8 l[288];
  for (unsigned i = 0; i < 144; ++i) l[i] = 8;
  for (unsigned i = 144; i < 256; ++i) l[i] = 9;
  for (unsigned i = 256; i < 280; ++i) l[i] = 7;
  for (unsigned i = 280; i < 288; ++i) l[i] = 8;
  if (!build(d.lit, l, 288)) return false;
  u8 dl[30];
  for (auto& x : dl) x = 5;
  return build(d.dist, dl, 30);
}

bool dynamic_codes(Decoder& d, Bits& bits) {
  unsigned nlen = bits.take(5) + 257;
  unsigned ndist = bits.take(5) + 1;
  unsigned ncode = bits.take(4) + 4;
  if (nlen > 286 || ndist > 30) return false;
  static constexpr u8 ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  u8 lengths[320] = {};
  for (unsigned i = 0; i < ncode; ++i) lengths[ORDER[i]] = u8(bits.take(3));
  Huffman& lencode = d.dist;  // reused as scratch before the distance code is built
  if (!build(lencode, lengths, 19)) return false;
  unsigned i = 0;
  u8 all[320] = {};
  while (i < nlen + ndist) {
    int sym = decode(lencode, bits);
    if (sym < 0 || bits.overran()) return false;
    if (sym < 16) {
      all[i++] = u8(sym);
      continue;
    }
    unsigned rep;
    u8 val = 0;
    if (sym == 16) {
      if (i == 0) return false;
      val = all[i - 1];
      rep = 3 + bits.take(2);
    } else if (sym == 17) {
      rep = 3 + bits.take(3);
    } else {
      rep = 11 + bits.take(7);
    }
    if (i + rep > nlen + ndist) return false;
    while (rep--) all[i++] = val;
  }
  if (all[256] == 0) return false;  // no end-of-block code
  if (!build(d.lit, all, nlen)) return false;
  return build(d.dist, all + nlen, ndist);
}

}  // namespace

RawResult inflate_raw(Slice<const u8> in, Slice<u8> out) {
  Bits bits{in.ptr, in.ptr + in.len};
  u8* o = out.ptr;
  u8* const o_end = out.ptr + out.len;
  RawResult r{false, true, 0, 0};
  Decoder d;
  for (;;) {
    u32 final_block = bits.take(1);
    u32 type = bits.take(2);
    if (type == 0) {
      bits.drop(bits.cnt % 8);
      u32 len = bits.take(16);
      u32 nlen = bits.take(16);
      if (bits.overran() || (len ^ 0xffff) != nlen) break;
      // Whatever whole bytes are still buffered come first, then the input itself.
      while (len != 0 && bits.cnt >= 8) {
        if (o == o_end) goto done;
        *o++ = u8(bits.take(8));
        --len;
      }
      if (len != 0) {
        if (usize(bits.end - bits.p) < len || usize(o_end - o) < len || bits.past_end != 0) goto done;
        __builtin_memcpy(o, bits.p, len);
        o += len;
        bits.p += len;
      }
    } else if (type == 1 || type == 2) {
      if (type == 1 ? !fixed_codes(d) : !dynamic_codes(d, bits)) break;
      for (;;) {
        bits.refill();
        if (bits.overran()) goto done;
        int sym = decode(d.lit, bits);
        if (sym < 0) goto done;
        if (sym < 256) {
          if (o == o_end) goto done;
          *o++ = u8(sym);
          continue;
        }
        if (sym == 256) break;
        sym -= 257;
        if (sym >= 29) goto done;
        u32 len = LEN_BASE[sym] + bits.take(LEN_EXTRA[sym]);
        int ds = decode(d.dist, bits);
        if (ds < 0 || ds >= 30) goto done;
        u32 dist = DIST_BASE[ds] + bits.take(DIST_EXTRA[ds]);
        if (dist > usize(o - out.ptr) || len > usize(o_end - o)) goto done;
        const u8* from = o - dist;
        if (dist >= 8 && usize(o_end - o) >= len + 8) {
          // Eight bytes at a time; the last step may write up to 7 bytes past the match,
          // still inside the output, which later bytes overwrite.
          u8* stop = o + len;
          do {
            __builtin_memcpy(o, from, 8);
            o += 8;
            from += 8;
          } while (o < stop);
          o = stop;
        } else {
          for (u32 k = 0; k < len; ++k) *o++ = from[k];
        }
      }
    } else {
      break;
    }
    if (bits.overran()) break;
    if (final_block) {
      r.finished = true;
      r.error = false;
      break;
    }
  }
done:
  r.out_used = usize(o - out.ptr);
  r.in_used = bits.overran() ? in.len : bits.used(in.ptr);
  return r;
}

u32 adler32(Slice<const u8> data) {
  u32 a = 1, b = 0;
  const u8* p = data.ptr;
  usize n = data.len;
  while (n != 0) {
    usize chunk = n < 5552 ? n : 5552;
    n -= chunk;
    while (chunk--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

bool decompress_zlib(Slice<const u8> in, Slice<u8> out) {
  if (in.len < 6) return false;
  u8 cmf = in.ptr[0], flg = in.ptr[1];
  if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7) return false;
  if ((u32(cmf) * 256 + flg) % 31 != 0) return false;
  if (flg & 0x20) return false;  // a preset dictionary we cannot supply
  RawResult r = inflate_raw(Slice<const u8>{in.ptr + 2, in.len - 2}, out);
  if (!r.finished || r.error || r.out_used != out.len) return false;
  if (in.len - 2 - r.in_used != 4) return false;
  const u8* t = in.ptr + 2 + r.in_used;
  u32 want = u32(t[0]) << 24 | u32(t[1]) << 16 | u32(t[2]) << 8 | t[3];
  return adler32(Slice<const u8>{out.ptr, out.len}) == want;
}

}  // namespace quon::std::backtrace_qn::symbolize::inflate
