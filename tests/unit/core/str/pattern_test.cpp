#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/char/methods.h"
#include "core/str.h"
#include "core/str/iter.h"
#include "core/str/pattern.h"

using namespace quon;
using core::str::pattern::CharSearcher;
using core::str::pattern::Match;
using core::str::pattern::SearchStep;
using core::str::pattern::StrSearcher;

namespace {

using Matches = std::vector<std::pair<usize, usize>>;

Str view(const std::string& s) { return Str{s.data(), s.size()}; }

// Needs a non-empty needle: after a match i moves on by the needle's length, so an empty one would
// match at the same place forever.
Matches naive_forward(const std::string& h, const std::string& n) {
  Matches m;
  // Adding the needle's length to i, rather than subtracting it from the haystack's, keeps a
  // needle longer than the haystack from wrapping the unsigned size.
  for (size_t i = 0; i + n.size() <= h.size();) {
    if (h.compare(i, n.size(), n) == 0) {
      m.emplace_back(i, i + n.size());
      i += n.size();
    } else {
      ++i;
    }
  }
  return m;
}

// Takes the match nearest the end first, then goes on to its left. For "ana" in "banana" this
// gives 3..6, while the forward search gives 1..4. The needle must not be empty.
Matches naive_backward(const std::string& h, const std::string& n) {
  Matches m;
  for (size_t end = h.size(); end >= n.size();) {
    if (h.compare(end - n.size(), n.size(), n) == 0) {
      m.emplace_back(end - n.size(), end);
      end -= n.size();
    } else {
      if (end == 0) break;
      --end;
    }
  }
  return m;
}

// Works on its own copy of the searcher and lists matches in the order they are reported; the
// backward twin therefore lists them by falling offset.
template <class S>
Matches all_forward(S s) {
  Matches m;
  while (Option<Match> x = s.next_match()) m.emplace_back(x->start, x->end);
  return m;
}
template <class S>
Matches all_backward(S s) {
  Matches m;
  while (Option<Match> x = s.next_match_back()) m.emplace_back(x->start, x->end);
  return m;
}

// The steps cover the haystack without gaps, matches are those of next_match, and every
// reported offset is a character boundary.
void check_steps(const std::string& h, const std::string& n) {
  StrSearcher s = StrSearcher::new_(view(h), view(n));
  Matches m;
  usize covered = 0;
  // The bound ends the loop should a searcher never report Done, so that the test fails instead of
  // hanging.
  for (int guard = 0; guard < 100000; ++guard) {
    SearchStep st = s.next();
    if (st.kind == SearchStep::Kind::Done) break;
    // Each step must begin where the one before it ended, which rules out both gaps and overlaps.
    ASSERT_EQ(st.start, covered) << h << " / " << n;
    ASSERT_TRUE(core::str::is_char_boundary(view(h), st.end));
    if (st.kind == SearchStep::Kind::Match) m.emplace_back(st.start, st.end);
    covered = st.end;
  }
  ASSERT_EQ(covered, h.size()) << h << " / " << n;
  // An empty needle is left out because naive_forward would not terminate on it.
  if (!n.empty()) {
    ASSERT_EQ(m, naive_forward(h, n)) << h << " / " << n;
  }
}

TEST(StrSearcher, LongPeriodNeedleAfterAMatchFindsNoFalseMatch) {
  // The regression: with the long-period marker cleared after the first match, the next
  // call used the short-period rules and reported a match at 7.
  std::string h = "aabbabbbabb", n = "aabb";
  // Makes sure this needle really takes the long-period path. At offset 7 the haystack reads
  // "babb", which differs from "aabb" in its first byte alone.
  EXPECT_TRUE(StrSearcher::new_(view(h), view(n)).is_long_period());
  EXPECT_EQ(all_forward(StrSearcher::new_(view(h), view(n))), (Matches{{0, 4}}));
  EXPECT_EQ(all_backward(StrSearcher::new_(view(h), view(n))), (Matches{{0, 4}}));
}

TEST(StrSearcher, EdgeCases) {
  struct Row {
    std::string h, n;
  };
  // Besides self-overlapping needles, the rows cover a needle longer than the haystack, an empty
  // haystack and a needle equal to it.
  const Row rows[] = {
      {"aaaa", "aa"},  // no overlap: 0 and 2
      {"aaaaaaa", "aaa"}, {"abababab", "abab"}, {"xyz", "xyzw"}, {"", "a"},
      {"abc", "abc"}, {"abcabcab", "cab"}, {"banana", "ana"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(all_forward(StrSearcher::new_(view(r.h), view(r.n))), naive_forward(r.h, r.n)) << r.h << "/" << r.n;
    EXPECT_EQ(all_backward(StrSearcher::new_(view(r.h), view(r.n))), naive_backward(r.h, r.n)) << r.h << "/" << r.n;
    check_steps(r.h, r.n);
  }
  // Pins the reference search itself to a result worked out by hand, as the other checks here
  // compare against it.
  EXPECT_EQ(naive_forward("aaaa", "aa"), (Matches{{0, 2}, {2, 4}}));
}

TEST(StrSearcher, AgreesWithNaiveSearchOnRandomAndPeriodicInputs) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20000; ++round) {
    std::string h, n;
    int kind = round % 3;
    // Two or three letters make partial matches and repeated periods frequent; ten letters make
    // mismatches the usual case.
    const char* alphabet = kind == 0 ? "ab" : kind == 1 ? "abc" : "abcdefghij";
    size_t k = strlen(alphabet);
    size_t nlen = 1 + rng() % 9;
    for (size_t i = 0; i < nlen; ++i) n += alphabet[rng() % k];
    if (round % 4 == 0) {
      // A periodic haystack built from the needle itself, with a few flips.
      while (h.size() < 60) h += n.substr(0, 1 + rng() % n.size());
      // A flip breaks the repetition at a random place, giving near matches next to true ones.
      for (int f = 0; f < 2; ++f) h[rng() % h.size()] = alphabet[rng() % k];
    } else {
      // Mostly short, sometimes long enough for the sixteen-position candidate scan.
      size_t hlen = rng() % (round % 5 == 1 ? 400 : 80);
      for (size_t i = 0; i < hlen; ++i) h += alphabet[rng() % k];
    }
    ASSERT_EQ(all_forward(StrSearcher::new_(view(h), view(n))), naive_forward(h, n)) << h << " / " << n;
    ASSERT_EQ(all_backward(StrSearcher::new_(view(h), view(n))), naive_backward(h, n)) << h << " / " << n;
    check_steps(h, n);
    // The needle comes first here, unlike in the searcher's constructor.
    ASSERT_EQ(core::str::pattern::is_contained_in(view(n), view(h)), !naive_forward(h, n).empty());
  }
}

TEST(StrSearcher, MultiByteTextRejectsEndOnCharacterBoundaries) {
  std::mt19937 rng(5);
  // Two of the pieces share the lead byte C3 and differ in the second byte, so a comparison can
  // fail inside a character. The step that rejects it must still end on a boundary, which
  // check_steps asserts.
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\xA8"};
  for (int round = 0; round < 3000; ++round) {
    std::string h, n;
    for (int i = 0; i < 30; ++i) h += pieces[rng() % 5];
    for (int i = 0, m = 1 + int(rng() % 3); i < m; ++i) n += pieces[rng() % 5];
    check_steps(h, n);
    ASSERT_EQ(all_backward(StrSearcher::new_(view(h), view(n))), naive_backward(h, n));
  }
}

TEST(StrSearcher, EmptyNeedleMatchesAtEveryBoundaryFromEitherEnd) {
  std::string h = "a\xC3\xA9" "b";  // boundaries 0, 1, 3, 4
  Matches fw = all_forward(StrSearcher::new_(view(h), ""_s));
  // Offset 2 lies inside the two-byte character, so it is no match.
  EXPECT_EQ(fw, (Matches{{0, 0}, {1, 1}, {3, 3}, {4, 4}}));
  Matches bw = all_backward(StrSearcher::new_(view(h), ""_s));
  EXPECT_EQ(bw, (Matches{{4, 4}, {3, 3}, {1, 1}, {0, 0}}));
  EXPECT_EQ(all_forward(StrSearcher::new_("abc"_s, ""_s)), (Matches{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(all_forward(StrSearcher::new_(""_s, ""_s)), (Matches{{0, 0}}));
  // Steps alternate: Match, Reject over one character, ..., Match at the end, Done.
  StrSearcher s = StrSearcher::new_(view(h), ""_s);
  std::string kinds;
  for (SearchStep st = s.next(); st.kind != SearchStep::Kind::Done; st = s.next())
    kinds += st.kind == SearchStep::Kind::Match ? 'M' : 'R';
  // Three characters have four boundaries, hence four matches with three rejects between them.
  EXPECT_EQ(kinds, "MRMRMRM");
}

TEST(CharSearcher, FindsWholeEncodingsOnlyFromBothEnds) {
  // U+00A9 is C2 A9: its last byte equals that of é (C3 A9) but it is no match.
  std::string h = "\xC2\xA9x\xC3\xA9y\xC2\xA9\xC3\xA9";
  // The bytes C2 A9 at 0 and 6 must be passed over; the true encodings stand at 3 and 8.
  EXPECT_EQ(all_forward(CharSearcher(view(h), 0xE9)), (Matches{{3, 5}, {8, 10}}));
  EXPECT_EQ(all_backward(CharSearcher(view(h), 0xE9)), (Matches{{8, 10}, {3, 5}}));
  std::mt19937 rng(3);
  // U+00E9, U+00A9 and U+1F629 all end in the byte A9, so finding the last byte is not enough to
  // prove a match.
  const u32 chars[] = {'a', 0xE9, 0xA9, 0x20AC, 0x1F600, 0x1F629};
  for (int round = 0; round < 3000; ++round) {
    std::string t;
    for (int i = 0; i < 40; ++i) {
      u8 buf[4];
      usize k = core::char_::methods::encode_utf8_raw_unchecked(chars[rng() % 6], buf);
      t.append(reinterpret_cast<char*>(buf), k);
    }
    u32 c = chars[rng() % 6];
    u8 enc[4];
    // The encoder fills enc while the arguments are evaluated, and the string copies from it after
    // that, so the order of the arguments does not matter.
    std::string n(reinterpret_cast<char*>(enc), core::char_::methods::encode_utf8_raw_unchecked(c, enc));
    ASSERT_EQ(all_forward(CharSearcher(view(t), c)), naive_forward(t, n));
    ASSERT_EQ(all_backward(CharSearcher(view(t), c)), naive_backward(t, n));
    // Both ends together: the matches meet without being reported twice.
    CharSearcher both(view(t), c);
    Matches m;
    for (int i = 0;; ++i) {
      // Even turns take from the front and odd turns from the back, until either end has nothing
      // left.
      Option<Match> x = i % 2 ? both.next_match_back() : both.next_match();
      if (x.is_none()) break;
      m.emplace_back(x->start, x->end);
    }
    // Just the count is compared, since the matches arrive alternately from both ends and not in
    // the order of the reference.
    ASSERT_EQ(m.size(), naive_forward(t, n).size());
  }
}

// Collects the pieces in the order the iterator yields them. With keep_trailing false, an empty
// piece after the last separator is dropped, also when reading from the back, where it would have
// come first.
std::vector<std::string> split_all(Str s, u32 sep, bool from_back, bool keep_trailing = true) {
  core::str::iter::SplitInternal<CharSearcher> it(CharSearcher(s, sep), keep_trailing);
  std::vector<std::string> out;
  while (Option<Str> p = from_back ? it.next_back() : it.next()) out.emplace_back(p->ptr, p->len);
  return out;
}

// A split driven by `order` ('f' next, 'b' next_back; then the front until it ends). The
// pieces come back as (offset in the text, text); the front's in order, then the back's
// reversed, so together they read as one split from the front.
struct Piece {
  size_t at;
  std::string text;
  bool operator==(const Piece&) const = default;
  friend void PrintTo(const Piece& p, std::ostream* os) { *os << p.at << ":\"" << p.text << "\""; }
};
template <class S>
std::vector<Piece> drive(const std::string& t, S searcher, const std::string& order, bool keep_trailing = true) {
  core::str::iter::SplitInternal<S> it(searcher, keep_trailing);
  std::vector<Piece> front, back;
  auto take = [&](Option<Str> p, std::vector<Piece>& into) {
    if (p.is_none()) return false;
    // Inside the text, whatever the order of calls.
    size_t at = size_t(p->ptr - t.data());
    if (p->ptr < t.data() || at > t.size() || p->len > t.size() - at) {
      ADD_FAILURE() << "a piece outside the text: offset " << ptrdiff_t(p->ptr - t.data()) << ", length " << p->len;
      return false;
    }
    into.push_back({at, std::string(p->ptr, p->len)});
    return true;
  };
  for (char c : order) {
    if (!take(c == 'f' ? it.next() : it.next_back(), c == 'f' ? front : back)) break;
  }
  while (take(it.next(), front)) {
  }
  EXPECT_TRUE(it.next_back().is_none());
  front.insert(front.end(), back.rbegin(), back.rend());
  return front;
}

// Whether the pieces split t at occurrences of n: each next piece starts n.size() bytes
// after the one before ends, with n between, from offset 0 to the end.
bool is_split_of(const std::vector<Piece>& ps, const std::string& t, const std::string& n) {
  size_t at = 0;
  for (size_t i = 0; i < ps.size(); ++i) {
    if (i != 0) {
      if (t.compare(at, n.size(), n) != 0) return false;
      at += n.size();
    }
    if (ps[i].at != at || t.compare(at, ps[i].text.size(), ps[i].text) != 0) return false;
    at += ps[i].text.size();
  }
  return !ps.empty() && at == t.size();
}

TEST(PatternOperations, SplitFromBothEndsOverASubstringStopsWhereTheEndsCross) {
  using P = std::vector<Piece>;
  struct Case {
    const char* text;
    const char* needle;
    const char* order;
    P pieces;
  } cases[] = {
      {"a,b,c", ",", "fbfb", P{{0, "a"}, {2, "b"}, {4, "c"}}},
      {"a,b,c", ",", "bbbb", P{{0, "a"}, {2, "b"}, {4, "c"}}},
      {"a::b::c", "::", "bfb", P{{0, "a"}, {3, "b"}, {6, "c"}}},
      // The needle overlaps itself: each end takes its own match, the rest is one piece.
      {"aaa", "aa", "fb", P{{0, ""}, {2, "a"}}},
      {"aaaa", "aa", "fbf", P{{0, ""}, {2, ""}, {4, ""}}},
      // An empty needle: the match each end took is not taken again by the other.
      {"ab", "", "fbfb", P{{0, ""}, {0, "a"}, {1, "b"}, {2, ""}}},
      {"", "", "bf", P{{0, ""}, {0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " on \"" + c.needle + "\" by " + c.order);
    const std::string t = c.text;
    P got = drive(t, StrSearcher::new_(view(t), Str::from_cstr(c.needle)), c.order);
    EXPECT_EQ(got, c.pieces);
  }

  // Every order of calls on small texts gives a split of the text; for needles that
  // cannot overlap themselves, the same split as from the front alone.
  std::mt19937 rng(19);
  const char* needles[] = {",", "ab", "", "aa", "aba", ",,"};
  for (int round = 0; round < 3000; ++round) {
    std::string t, order;
    for (size_t i = rng() % 12; i > 0; --i) t += "ab,"[rng() % 3];
    for (size_t i = rng() % 10; i > 0; --i) order += "fb"[rng() % 2];
    const std::string n = needles[rng() % 6];
    SCOPED_TRACE(t + " on \"" + n + "\" by " + order);
    P got = drive(t, StrSearcher::new_(view(t), view(n)), order);
    ASSERT_TRUE(is_split_of(got, t, n));
    if (n == "," || n == "ab" || n.empty()) {
      ASSERT_EQ(got, drive(t, StrSearcher::new_(view(t), view(n)), ""));
      // Without a trailing empty piece (`split_terminator`): the same less that piece.
      if (!got.empty() && got.back().text.empty() && got.back().at == t.size()) got.pop_back();
      ASSERT_EQ(drive(t, StrSearcher::new_(view(t), view(n)), order, false), got);
    }
    if (n == ",") ASSERT_EQ(drive(t, CharSearcher(view(t), ','), order, false), got);
  }
}

TEST(PatternOperations, SplitSplitOnceFindAndTrim) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_all("a,b,,c,"_s, ',', false), (V{"a", "b", "", "c", ""}));
  EXPECT_EQ(split_all("a,b,,c,"_s, ',', true), (V{"", "c", "", "b", "a"}));
  EXPECT_EQ(split_all("a,b,"_s, ',', false, false), (V{"a", "b"}));
  EXPECT_EQ(split_all("a,b,"_s, ',', true, false), (V{"b", "a"}));
  // Empty text still yields one piece, the empty one.
  EXPECT_EQ(split_all(""_s, ',', false), (V{""}));
  EXPECT_EQ(split_all("x\xC3\xA9y\xC3\xA9"_s, 0xE9, false), (V{"x", "y", ""}));

  Option<core::str::SplitOnce> kv = core::str::split_once("key=val=ue"_s, '=');
  ASSERT_TRUE(kv.is_some());
  EXPECT_EQ(std::string(kv->before.ptr, kv->before.len), "key");
  // The split is at the first separator, so a later one stays in the second half.
  EXPECT_EQ(std::string(kv->after.ptr, kv->after.len), "val=ue");
  EXPECT_TRUE(core::str::split_once("novalue"_s, '=').is_none());
  Option<core::str::SplitOnce> s2 = core::str::split_once("a::b::c"_s, "::"_s);
  EXPECT_EQ(std::string(s2->after.ptr, s2->after.len), "b::c");

  EXPECT_EQ(*core::str::find("hello world"_s, "o w"_s), 4u);
  EXPECT_EQ(*core::str::rfind("abcabc"_s, "bc"_s), 4u);
  // Offsets count bytes: h takes one and the accented letter two, so the first l is at 3.
  EXPECT_EQ(*core::str::find("h\xC3\xA9llo"_s, u32('l')), 3u);
  EXPECT_TRUE(core::str::find("abc"_s, "abd"_s).is_none());
  EXPECT_TRUE(core::str::contains("abc"_s, ""_s));
  EXPECT_FALSE(core::str::contains("ab"_s, "abc"_s));

  auto text = [](Str s) { return std::string(s.ptr, s.len); };
  // Trimming stops at the first character that differs from either end, so the x in the middle
  // survives.
  EXPECT_EQ(text(core::str::trim_matches("xxabxcxx"_s, 'x')), "abxc");
  EXPECT_EQ(text(core::str::trim_matches("xxxx"_s, 'x')), "");
  EXPECT_EQ(text(core::str::trim_matches("\xC3\xA9" "a\xC3\xA9\xC3\xA9"_s, 0xE9)), "a");
  EXPECT_EQ(text(core::str::trim_start_matches("--a-"_s, '-')), "a-");
  // A string pattern is removed as often as it repeats at the start, here twice.
  EXPECT_EQ(text(core::str::trim_start_matches("ababc"_s, "ab"_s)), "c");
}

}  // namespace
