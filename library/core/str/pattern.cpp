/*
 * Finds characters and substrings in UTF-8 text from either end, moving stored cursors past
 * whatever has been ruled out. For a substring, new_ splits the needle at a critical position and
 * derives a period, and those values tell the matching loops how far a mismatch lets them shift.
 * The step functions report skipped ranges and align them to character boundaries, while the match
 * functions run the same loops straight to a hit. An empty needle bypasses the loops and uses its
 * own small state.
 */
#include "core/str/pattern.h"

#include "core/char/methods.h"
#include "core/simd/sse2.h"
#include "core/slice/memchr.h"
#include "core/str.h"
#include "core/str/validations.h"

namespace quon::core::str::pattern {

// ---- Character search ----------------------------------------------------------------

CharSearcher::CharSearcher(Str haystack, u32 needle)
    : haystack_(haystack), finger_(0), finger_back_(haystack.len), needle_(needle),
      utf8_size_(0), utf8_encoded_{0, 0, 0, 0} {
  utf8_size_ = char_::methods::encode_utf8_raw_unchecked(needle, utf8_encoded_);
}

// Looks for the encoding's last byte and then compares the bytes that end there, which may reach
// behind the old finger_. With needle bytes E2 82 82 at offset 0, the first hit moves finger_ to
// 2, too short for three bytes; the second moves it to 3 and the match is 0 to 3.
Option<Match> CharSearcher::next_match() {
  const u8* h = haystack_.bytes();
  u8 last = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    Option<usize> i = slice::memchr::memchr(last, Slice<const u8>{h + finger_, finger_back_ - finger_});
    if (i.is_none()) break;
    finger_ += *i + 1;
    if (finger_ >= utf8_size_ &&
        __builtin_memcmp(h + finger_ - utf8_size_, utf8_encoded_, utf8_size_) == 0)
      return Match{finger_ - utf8_size_, finger_};
  }
  finger_ = finger_back_;
  return None;
}

Option<Match> CharSearcher::next_match_back() {
  const u8* h = haystack_.bytes();
  u8 last = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    Option<usize> i = slice::memchr::memrchr(last, Slice<const u8>{h + finger_, finger_back_ - finger_});
    if (i.is_none()) break;
    usize index = finger_ + *i;  // the last byte of a candidate
    // The candidate starts utf8_size_ - 1 bytes earlier; it must lie inside [finger_, ..).
    if (index + 1 >= finger_ + utf8_size_) {
      usize start = index + 1 - utf8_size_;
      if (__builtin_memcmp(h + start, utf8_encoded_, utf8_size_) == 0) {
        finger_back_ = start;
        return Match{start, index + 1};
      }
    }
    finger_back_ = index;
  }
  finger_back_ = finger_;
  return None;
}

SearchStep CharSearcher::next() {
  if (finger_ >= finger_back_) return SearchStep::done();
  usize old = finger_;
  usize old_back = finger_back_;
  Option<Match> m = next_match();
  if (m.is_some()) {
    if (m->start > old) {
      // Report the gap first; the match comes next time.
      finger_ = m->start;
      // finger_ went back to the start of the match, so the next call finds it again: ',' in "ab,"
      // gives reject 0 to 2, then match 2 to 3.
      return SearchStep::reject(old, m->start);
    }
    return SearchStep::match(m->start, m->end);
  }
  return SearchStep::reject(old, old_back);
}

SearchStep CharSearcher::next_back() {
  if (finger_ >= finger_back_) return SearchStep::done();
  usize old_back = finger_back_;
  usize old = finger_;
  Option<Match> m = next_match_back();
  if (m.is_some()) {
    if (m->end < old_back) {
      finger_back_ = m->end;
      return SearchStep::reject(m->end, old_back);
    }
    return SearchStep::match(m->start, m->end);
  }
  return SearchStep::reject(old, old_back);
}

// ---- Two-way substring search ----------------------------------------------------------

namespace {

// The maximal suffix of the needle under byte order `<` (greater = false) or `>`:
// (its start, its period).
struct Suffix {
  usize left;
  usize period;
};

// The walk behind both: over the needle read forwards, or backwards (the reversed needle),
// stopping early once the period reaches `stop_period` (0: never).
template <bool Backwards>
Suffix maximal_suffix_walk(const u8* arr, usize n, bool greater, usize stop_period) {
  auto at = [&](usize i) { return Backwards ? arr[n - 1 - i] : arr[i]; };
  // left starts the best suffix so far, right its challenger, and offset counts the bytes on which
  // they agree. For "aab" with greater false, 'b' beats 'a' at right 2, giving left 2 and period
  // 1; with greater true the result is left 0 and period 3.
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 a = at(right + offset), b = at(left + offset);
    if (greater ? a > b : a < b) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        ++offset;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    if (period == stop_period) break;
  }
  return Suffix{left, period};
}

Suffix maximal_suffix(const u8* arr, usize n, bool greater) {
  return maximal_suffix_walk<false>(arr, n, greater, 0);
}

// The same on the reversed needle, stopping once the known period is reached.
usize reverse_maximal_suffix(const u8* arr, usize n, usize known_period, bool greater) {
  return maximal_suffix_walk<true>(arr, n, greater, known_period).left;
}

u64 byteset_of(const u8* p, usize n) {
  u64 set = 0;
  // Bytes with equal low six bits share a bit, such as 'a' (0x61) and '!' (0x21). A collision
  // costs a skip but never hides a needle byte.
  for (usize i = 0; i < n; ++i) set |= u64(1) << (p[i] & 63);
  return set;
}

inline bool byteset_contains(u64 set, u8 b) { return (set >> (b & 63)) & 1; }

using simd::sse2::LANES;
using simd::sse2::load;
using simd::sse2::V16;

// The first position from p on where the needle's first, middle and last bytes all fit, sixteen
// positions per step while a whole step stays inside the haystack (where it stops, the
// caller goes on without it). Skipped positions cannot start a match, so the two-way rules
// hold from wherever this lands.
inline u32 candidates_at(const u8* q, usize n, V16 first, V16 middle, V16 last) {
  // Bit k of the mask stands for a possible match starting at q + k. The last load reads through q
  // + n + 14, which is why the caller's loops require n - 1 + LANES bytes per step.
  V16 hit = (load(q) == first) & (load(q + n / 2) == middle) & (load(q + n - 1) == last);
  return simd::sse2::movemask(hit);
}

inline usize next_candidate(const u8* h, usize hlen, usize p, usize n, V16 first, V16 middle,
                            V16 last) {
  // Two steps at a time while they fit, then one.
  while (hlen - p >= n - 1 + 2 * LANES) {
    u32 m = candidates_at(h + p, n, first, middle, last) |
            (candidates_at(h + p + LANES, n, first, middle, last) << LANES);
    if (m) return p + usize(__builtin_ctz(m));
    p += 2 * LANES;
  }
  while (hlen - p >= n - 1 + LANES) {
    if (u32 m = candidates_at(h + p, n, first, middle, last)) return p + usize(__builtin_ctz(m));
    p += LANES;
  }
  return p;
}

}  // namespace

StrSearcher StrSearcher::new_(Str haystack, Str needle) {
  StrSearcher s;
  s.haystack_ = haystack;
  s.needle_ = needle;
  s.empty_ = needle.len == 0;
  s.empty_state_ = EmptyNeedle{0, haystack.len, true, true, false};
  s.two_way_ = TwoWaySearcher{};
  if (s.empty_) return s;

  const u8* nd = needle.bytes();
  usize n = needle.len;
  Suffix lt = maximal_suffix(nd, n, false);
  Suffix gt = maximal_suffix(nd, n, true);
  Suffix crit = lt.left > gt.left ? lt : gt;  // a tie takes the greater-than one
  TwoWaySearcher& t = s.two_way_;
  t.position = 0;
  t.end = haystack.len;
  t.crit_pos = crit.left;
  // The period is exact only if the part before the critical position repeats one period later;
  // the first test keeps that comparison inside the needle. "abab" has left 1 and period 2 and
  // passes, while "aab" has left 2 and period 1 and fails because "aa" differs from "ab".
  if (crit.left + crit.period <= n &&
      __builtin_memcmp(nd, nd + crit.period, crit.left) == 0) {
    // Short period: the period is exact and the search remembers matched prefixes.
    t.period = crit.period;
    usize back_lt = reverse_maximal_suffix(nd, n, crit.period, false);
    usize back_gt = reverse_maximal_suffix(nd, n, crit.period, true);
    // The reversed walk counted from the needle's end, so the result is turned back into a forward
    // index: for "abab" the larger start is 1, giving 4 - 1 = 3.
    t.crit_pos_back = n - (back_lt > back_gt ? back_lt : back_gt);
    // One period holds every byte value of the needle, since the rest repeats it.
    t.byteset = byteset_of(nd, crit.period);
    t.memory = 0;
    t.memory_back = n;
  } else {
    usize a = crit.left, b = n - crit.left;
    // The true period is not known here, so this is a shift that cannot pass over a match: max(2,
    // 1) + 1 = 3 for "aab".
    t.period = (a > b ? a : b) + 1;
    t.crit_pos_back = crit.left;
    t.byteset = byteset_of(nd, n);
    t.memory = TwoWaySearcher::LONG_PERIOD;
    t.memory_back = TwoWaySearcher::LONG_PERIOD;
  }
  return s;
}

// Tests one window at a time: its last byte against the byte set, then the needle from the
// critical position rightwards, then the part before it leftwards. With EarlyReject the call
// returns once the position has moved; without it the loop runs on to a match or the end.
template <bool EarlyReject>
SearchStep StrSearcher::two_way_next() {
  TwoWaySearcher& t = two_way_;
  const u8* h = haystack_.bytes();
  const u8* nd = needle_.bytes();
  usize hlen = haystack_.len, n = needle_.len;
  bool long_period = t.memory == TwoWaySearcher::LONG_PERIOD;
  usize old_pos = t.position;
  const V16 first = simd::sse2::splat_byte(nd[0]), middle = simd::sse2::splat_byte(nd[n / 2]),
            last = simd::sse2::splat_byte(nd[n - 1]);
  for (;;) {
    // `hlen - position < n`, never `position + n - 1 >= hlen`: no wrap.
    if (hlen - t.position < n) {
      t.position = hlen;
      return EarlyReject ? SearchStep::reject(old_pos, hlen) : SearchStep::done();
    }
    usize candidate = next_candidate(h, hlen, t.position, n, first, middle, last);
    if (candidate != t.position) {
      t.position = candidate;
      if (!long_period) t.memory = 0;
      // The scan can stop with just n - 1 bytes left, so the fit is tested again before h[position
      // + n - 1] is read.
      if (hlen - t.position < n) continue;
    }
    if (EarlyReject && old_pos != t.position) return SearchStep::reject(old_pos, t.position);
    if (!byteset_contains(t.byteset, h[t.position + n - 1])) {
      // No window covering this byte can match, so the whole needle length is skipped.
      t.position += n;
      if (!long_period) t.memory = 0;
      continue;
    }
    const u8* w = h + t.position;
    usize i = long_period ? t.crit_pos : (t.crit_pos > t.memory ? t.crit_pos : t.memory);
    while (i < n && nd[i] == w[i]) ++i;
    if (i < n) {
      // A mismatch at i rules out every shift up to i - crit_pos; for "aab" (crit_pos 2), failing
      // at i = 2 moves one byte.
      t.position += i - t.crit_pos + 1;
      if (!long_period) t.memory = 0;
      continue;
    }
    usize stop = long_period ? 0 : t.memory;
    usize j = t.crit_pos;
    while (j > stop && nd[j - 1] == w[j - 1]) --j;
    if (j > stop) {
      t.position += t.period;
      // After a shift by the period the first n - period bytes are known to match. Searching
      // "abab" in "bbabab" fails on the left at 0, moves to 2 with memory 2, and then compares
      // only the last two bytes.
      if (!long_period) t.memory = n - t.period;
      continue;
    }
    usize at = t.position;
    t.position += n;
    // A long-period needle keeps its marker: resetting it would switch the next call into
    // the short-period rules with a period that is only a lower bound.
    if (!long_period) t.memory = 0;
    return SearchStep::match(at, at + n);
  }
}

// Mirror of the forward loop without the SSE2 scan: it tests the window that stops at end, first
// leftwards from the critical position, then rightwards, and shifts end down.
template <bool EarlyReject>
SearchStep StrSearcher::two_way_next_back() {
  TwoWaySearcher& t = two_way_;
  const u8* h = haystack_.bytes();
  const u8* nd = needle_.bytes();
  usize n = needle_.len;
  bool long_period = t.memory_back == TwoWaySearcher::LONG_PERIOD;
  usize old_end = t.end;
  for (;;) {
    if (t.end < n) {
      t.end = 0;
      return EarlyReject ? SearchStep::reject(0, old_end) : SearchStep::done();
    }
    if (EarlyReject && old_end != t.end) return SearchStep::reject(t.end, old_end);
    const u8* w = h + t.end - n;
    if (!byteset_contains(t.byteset, w[0])) {
      t.end -= n;
      if (!long_period) t.memory_back = n;
      continue;
    }
    usize crit = long_period ? t.crit_pos_back
                             : (t.crit_pos_back < t.memory_back ? t.crit_pos_back : t.memory_back);
    usize i = crit;
    while (i > 0 && nd[i - 1] == w[i - 1]) --i;
    if (i > 0) {
      t.end -= t.crit_pos_back - (i - 1);
      if (!long_period) t.memory_back = n;
      continue;
    }
    usize needle_end = long_period ? n : t.memory_back;
    usize j = t.crit_pos_back;
    while (j < needle_end && nd[j] == w[j]) ++j;
    if (j < needle_end) {
      t.end -= t.period;
      // Moving left by the period lines the needle bytes from period onwards up with text that
      // already matched, so only those before it need comparing.
      if (!long_period) t.memory_back = t.period;
      continue;
    }
    usize at = t.end - n;
    t.end -= n;
    if (!long_period) t.memory_back = n;
    return SearchStep::match(at, at + n);
  }
}

// An empty needle alternates match and reject: "a" gives match at 0, reject 0 to 1, match at 1,
// then Done.
SearchStep StrSearcher::next() {
  if (empty_) {
    EmptyNeedle& e = empty_state_;
    if (e.is_finished) return SearchStep::done();
    bool is_match = e.is_match_fw;
    e.is_match_fw = !e.is_match_fw;
    usize pos = e.position;
    if (is_match) return SearchStep::match(pos, pos);
    if (pos >= e.end) {
      e.is_finished = true;
      return SearchStep::done();
    }
    e.position += validations::utf8_char_width(haystack_.bytes()[pos]);
    return SearchStep::reject(pos, e.position);
  }
  if (two_way_.position == haystack_.len) return SearchStep::done();
  SearchStep s = two_way_next<true>();
  if (s.kind == SearchStep::Kind::Reject) {
    // Shifts count bytes and can land inside a character. Moving on to the boundary loses nothing
    // in valid UTF-8, because a needle cannot begin with a continuation byte.
    usize b = s.end;
    while (!is_char_boundary(haystack_, b)) ++b;
    if (b > two_way_.position) two_way_.position = b;
    s.end = b;
  }
  return s;
}

SearchStep StrSearcher::next_back() {
  if (empty_) {
    EmptyNeedle& e = empty_state_;
    if (e.is_finished) return SearchStep::done();
    bool is_match = e.is_match_bw;
    e.is_match_bw = !e.is_match_bw;
    usize end = e.end;
    if (is_match) return SearchStep::match(end, end);
    if (end <= e.position) {
      e.is_finished = true;
      return SearchStep::done();
    }
    usize start = end - 1;
    while (start > 0 && validations::utf8_is_cont_byte(haystack_.bytes()[start])) --start;
    e.end = start;
    return SearchStep::reject(start, end);
  }
  if (two_way_.end == 0) return SearchStep::done();
  SearchStep s = two_way_next_back<true>();
  if (s.kind == SearchStep::Kind::Reject) {
    // Going backwards the boundary lies lower, and end follows it so that the next reject joins
    // this one without a gap.
    usize a = s.start;
    while (!is_char_boundary(haystack_, a)) --a;
    if (a < two_way_.end) two_way_.end = a;
    s.start = a;
  }
  return s;
}

Option<Match> StrSearcher::next_match() {
  if (empty_) {
    for (;;) {
      SearchStep s = next();
      if (s.kind == SearchStep::Kind::Match) return Match{s.start, s.end};
      if (s.kind == SearchStep::Kind::Done) return None;
    }
  }
  SearchStep s = two_way_next<false>();
  if (s.kind == SearchStep::Kind::Match) return Match{s.start, s.end};
  return None;
}

Option<Match> StrSearcher::next_match_back() {
  if (empty_) {
    for (;;) {
      SearchStep s = next_back();
      if (s.kind == SearchStep::Kind::Match) return Match{s.start, s.end};
      if (s.kind == SearchStep::Kind::Done) return None;
    }
  }
  SearchStep s = two_way_next_back<false>();
  if (s.kind == SearchStep::Kind::Match) return Match{s.start, s.end};
  return None;
}

bool is_contained_in(Str needle, Str haystack) {
  if (needle.len == 0) return true;
  if (needle.len > haystack.len) return false;
  // A one-byte needle is ASCII in valid UTF-8, and no such byte occurs inside a longer character,
  // so a plain byte search is enough.
  if (needle.len == 1)
    return slice::memchr::memchr(u8(needle.ptr[0]), Slice<const u8>{haystack.bytes(), haystack.len})
        .is_some();
  return StrSearcher::new_(haystack, needle).next_match().is_some();
}

}  // namespace quon::core::str::pattern
