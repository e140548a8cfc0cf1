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
// the front and from the back (both ends of one iteration need a searcher whose cursors
// meet, such as `CharSearcher`). An empty last piece is kept only when asked for (`split`
// keeps it, `split_terminator` does not).
//
//   SplitInternal<pattern::CharSearcher> it(pattern::CharSearcher(s, ','), true);
//   while (Option<Str> piece = it.next()) use(*piece);
template <class Searcher>
class SplitInternal {
 public:
  SplitInternal(Searcher searcher, bool allow_trailing_empty)
      : start_(0), end_(searcher.haystack().len), matcher_(searcher),
        allow_trailing_empty_(allow_trailing_empty), finished_(false) {}

  Option<Str> next() {
    if (finished_) return None;
    Str h = matcher_.haystack();
    Option<pattern::Match> m = matcher_.next_match();
    if (m.is_some()) {
      Str piece = h.sub(start_, m->start);
      start_ = m->end;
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
    if (m.is_some()) {
      Str piece = h.sub(m->end, end_);
      end_ = m->start;
      return piece;
    }
    finished_ = true;
    return h.sub(start_, end_);
  }

 private:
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
};

}  // namespace quon::core::str::iter
