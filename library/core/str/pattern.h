// The searchers every string operation with a pattern rests on (find, contains, split,
// split_once, trim with a pattern).
//
// A searcher walks a haystack in steps: Match (start, end), Reject (start, end) or Done;
// matches and the ends of rejects lie on character boundaries, and matches never overlap.
// `CharSearcher` looks for the last byte of the character's UTF-8 encoding with the byte
// search and compares the whole encoding only there. `StrSearcher` uses the two-way
// algorithm (critical factorisation of the needle, a 64-bit set of the needle's bytes to
// skip whole needle lengths): linear time, constant space, no allocation. Forward, an SSE2
// scan first skips positions whose first, middle or last byte cannot match, sixteen at a
// time; the two-way rules resume wherever it stops. An empty needle
// matches at every character boundary, both ends included. A `CharSearcher` can be driven
// from both ends until its cursors meet; a `StrSearcher` searches forwards or backwards,
// each direction with its own cursor (one direction per searcher).
//
//   StrSearcher s = StrSearcher::new_(haystack, "needle"_s);
//   while (Option<Match> m = s.next_match()) use(m->start, m->end);
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::str::pattern {

struct SearchStep {
  enum class Kind : u8 { Match, Reject, Done };
  Kind kind;
  usize start;
  usize end;
  static constexpr SearchStep match(usize a, usize b) { return {Kind::Match, a, b}; }
  static constexpr SearchStep reject(usize a, usize b) { return {Kind::Reject, a, b}; }
  static constexpr SearchStep done() { return {Kind::Done, 0, 0}; }
};

struct Match {
  usize start;
  usize end;
};

class CharSearcher {
 public:
  QUON_EXPORT CharSearcher(Str haystack, u32 needle);

  QUON_EXPORT Option<Match> next_match();
  QUON_EXPORT Option<Match> next_match_back();
  // One step: a match, or a reject up to the next match (or the end).
  SearchStep next();
  SearchStep next_back();
  Str haystack() const { return haystack_; }

 private:
  Str haystack_;
  usize finger_;       // forward cursor
  usize finger_back_;  // backward cursor
  u32 needle_;
  usize utf8_size_;
  u8 utf8_encoded_[4];
};
static_assert(sizeof(CharSearcher) == 28 && ::std::is_trivially_copyable_v<CharSearcher>);

// The state of an empty needle: a match at every boundary, a reject over each character.
struct EmptyNeedle {
  usize position;
  usize end;
  bool is_match_fw;
  bool is_match_bw;
  bool is_finished;
};

// The two-way state; `memory` all ones marks a long-period needle (no memory tracked).
struct TwoWaySearcher {
  static constexpr usize LONG_PERIOD = usize(-1);
  usize crit_pos;
  usize crit_pos_back;
  usize period;
  u64 byteset;
  usize position;
  usize end;
  usize memory;
  usize memory_back;
};

class StrSearcher {
 public:
  QUON_EXPORT static StrSearcher new_(Str haystack, Str needle);

  // Steps; rejects run from one candidate position to the next (forward: extended to the
  // next character boundary).
  QUON_EXPORT SearchStep next();
  QUON_EXPORT SearchStep next_back();
  QUON_EXPORT Option<Match> next_match();
  QUON_EXPORT Option<Match> next_match_back();
  Str haystack() const { return haystack_; }
  bool is_long_period() const { return !empty_ && two_way_.memory == TwoWaySearcher::LONG_PERIOD; }

 private:
  StrSearcher() = default;
  template <bool EarlyReject>
  SearchStep two_way_next();
  template <bool EarlyReject>
  SearchStep two_way_next_back();

  Str haystack_;
  Str needle_;
  bool empty_;
  EmptyNeedle empty_state_;
  TwoWaySearcher two_way_;
};

// `<&str as Pattern>::is_contained_in`: whether the haystack holds the needle.
QUON_EXPORT bool is_contained_in(Str needle, Str haystack);

}  // namespace quon::core::str::pattern
