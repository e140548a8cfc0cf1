// The escapes of a whole string: each character escaped in turn and the results
// concatenated. `escape_debug` escapes the first character with grapheme-extend escaping
// on (so a string that starts with a combining mark shows it escaped) and later characters
// without it; both quotes are escaped throughout. They display as their text (no padding).
//
//   str::iter::EscapeDefault e = str::iter::escape_default("tab\t"_s);   // tab\t
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/pattern.h"
#include "core/types.h"

namespace quon::core::str::iter {

struct EscapeDebug {
  Str text;
};
struct EscapeDefault {
  Str text;
};
struct EscapeUnicode {
  Str text;
};

inline EscapeDebug escape_debug(Str s) { return EscapeDebug{s}; }
inline EscapeDefault escape_default(Str s) { return EscapeDefault{s}; }
inline EscapeUnicode escape_unicode(Str s) { return EscapeUnicode{s}; }

QUON_EXPORT fmt::Result display_escape_debug(const void* e /* EscapeDebug* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_default(const void* e /* EscapeDefault* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_unicode(const void* e /* EscapeUnicode* */, fmt::Formatter* f);

}  // namespace quon::core::str::iter

namespace quon::core::str::iter {

// Split iteration (`SplitInternal`): the pieces between the matches of a searcher, from
// the front and from the back. An empty last piece is kept only when asked for (`split`
// keeps it, `split_terminator` does not).
//
// Both ends may be used on one iteration with any searcher. A `CharSearcher`'s cursors
// meet by themselves; a `StrSearcher` searches each direction with its own cursor, so a
// match one end finds may lie in what the other end has already handed out. Such a match
// means the ends have crossed: no whole match is left between them, and the rest between
// the two ends is the last piece. An empty match at an end is the one that end itself
// took (an empty needle matches at every boundary), so the other end stops there too.
// Every piece lies inside the text, and no match is used twice.
//
//   SplitInternal<pattern::CharSearcher> it(pattern::CharSearcher(s, ','), true);
//   while (Option<Str> piece = it.next()) use(*piece);
template <class Searcher>
class SplitInternal {
 public:
  SplitInternal(Searcher searcher, bool allow_trailing_empty)
      : start_(0), end_(searcher.haystack().len), matcher_(searcher),
        allow_trailing_empty_(allow_trailing_empty), finished_(false), front_matched_(false),
        back_matched_(false) {}

  Option<Str> next() {
    if (finished_) return None;
    Str h = matcher_.haystack();
    Option<pattern::Match> m = matcher_.next_match();
    if (m.is_some() && !crosses_back(*m)) {
      Str piece = h.sub(start_, m->start);
      start_ = m->end;
      front_matched_ = true;
      return piece;
    }
    return get_end();
  }

  Option<Str> next_back() {
    if (finished_) return None;
    Str h = matcher_.haystack();
    if (!allow_trailing_empty_) {
      allow_trailing_empty_ = true;
      Option<Str> last = next_back();
      if (last.is_some() && !last->is_empty()) return last;
      if (finished_) return None;
    }
    Option<pattern::Match> m = matcher_.next_match_back();
    if (m.is_some() && !crosses_front(*m)) {
      Str piece = h.sub(m->end, end_);
      end_ = m->start;
      back_matched_ = true;
      return piece;
    }
    finished_ = true;
    return h.sub(start_, end_);
  }

 private:
  // A forward match reaching past the back end, or the empty match the back end took.
  bool crosses_back(pattern::Match m) const {
    return m.end > end_ || (back_matched_ && m.start == end_ && m.end == m.start);
  }
  // A backward match starting before the front end, or the empty match the front end took.
  bool crosses_front(pattern::Match m) const {
    return m.start < start_ || (front_matched_ && m.end == start_ && m.end == m.start);
  }

  Option<Str> get_end() {
    if (finished_) return None;
    finished_ = true;
    if (allow_trailing_empty_ || end_ > start_) return matcher_.haystack().sub(start_, end_);
    return None;
  }

  usize start_;
  usize end_;
  Searcher matcher_;
  bool allow_trailing_empty_;
  bool finished_;
  bool front_matched_;  // the piece before start_ ended at a match
  bool back_matched_;   // the piece after end_ began at a match
};

}  // namespace quon::core::str::iter
