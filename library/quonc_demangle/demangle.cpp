/*
 * Recognises a mangled symbol and prints it readably. `demangle` cuts an optimiser's tail off,
 * tries the legacy scheme and then v0, and records the style, the text and whatever follows the
 * name; it formats nothing. `display_demangle` later runs the recorded scheme's printer through a
 * byte-counting adapter and then writes the suffix straight to the caller's formatter, so the
 * suffix does not count towards the limit.
 */
#include "quonc_demangle/demangle.h"

#include "core/fmt/write.h"

namespace quon::quonc_demangle {

using core::fmt::Formatter;
using core::fmt::Result;

namespace {

// Passes text on until `remaining` bytes have gone through; the write that would pass the
// limit is refused whole and so is everything after it.
class SizeLimitedFmtAdapter {
 public:
  SizeLimitedFmtAdapter(core::fmt::WriteRef inner, usize limit) : inner_(inner), remaining_(limit) {}

  Result write_str(Str s) {
    // The refusal is sticky. Without `exhausted_`, a short piece arriving after a refused long one
    // would still fit and be printed after a gap.
    if (exhausted_ || s.len > remaining_) {
      exhausted_ = true;
      return Result::Err;
    }
    remaining_ -= s.len;
    return inner_.vtable->write_str(inner_.data, s.ptr, s.len);
  }
  // Whether a write was refused for the limit (not by the sink behind it).
  bool exhausted() const { return exhausted_; }

 private:
  core::fmt::WriteRef inner_;
  usize remaining_;
  bool exhausted_ = false;
};

constexpr Str SIZE_LIMIT_REACHED = "{size limit reached}"_s;

// An optimiser's suffix: ".llvm." and nothing after it but A-F, 0-9 and "@".
Str without_llvm_suffix(Str s) {
  const Option<usize> at = core::str::find(s, ".llvm."_s);
  if (at.is_none()) return s;
  // The 6 skips ".llvm." itself. "foo.llvm.12AB" becomes "foo", while "foo.llvm.12ab" is left
  // whole because lower-case letters are not accepted here.
  for (usize i = *at + 6; i < s.len; ++i) {
    const u8 c = u8(s[i]);
    if (!((c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == '@')) return s;
  }
  return s.sub(0, *at);
}

// The subtractions are done in u32, so a byte below the range wraps to a huge value and one
// comparison covers both ends.
bool is_ascii_alphanumeric(u8 c) { return (c | 0x20) - u32('a') < 26 || c - u32('0') < 10; }
bool is_ascii_punctuation(u8 c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// A suffix is kept only when it looks like one the tools append (".cold", ".isra.0").
bool is_symbol_like_suffix(Str s) {
  if (s.is_empty() || s[0] != '.') return false;
  for (char ch : s)
    if (!is_ascii_alphanumeric(u8(ch)) && !is_ascii_punctuation(u8(ch))) return false;
  return true;
}

}  // namespace

Demangle demangle(Str s) {
  const Str text = without_llvm_suffix(s);
  Option<DemangleStyle> style;
  Str suffix{text.ptr + text.len, 0};
  if (Option<legacy::Parsed> l = legacy::demangle(text)) {
    DemangleStyle st{DemangleStyle::Kind::Legacy, {}};
    st.legacy = l->demangle;
    style = st;
    suffix = l->rest;
  } else if (core::result::Result<v0::Parsed, v0::ParseError> v = v0::demangle(text); v.is_ok()) {
    DemangleStyle st{DemangleStyle::Kind::V0, {}};
    st.v0 = v.value().demangle;
    style = st;
    suffix = v.value().rest;
  }
  // Text that parses as a name but is followed by something unlike a suffix counts as no mangled
  // name at all, so it prints unchanged instead of half decoded.
  if (style.is_some() && !suffix.is_empty() && !is_symbol_like_suffix(suffix)) {
    style = core::option::None;
    suffix = Str{text.ptr + text.len, 0};
  }
  return Demangle{style, text, suffix};
}

core::result::Result<Demangle, TryDemangleError> try_demangle(Str s) {
  const Demangle d = demangle(s);
  if (d.style.is_none()) return core::result::Err(TryDemangleError{});
  return core::result::Ok(d);
}

Result display_demangle_style(const void* p, Formatter* f) {
  const DemangleStyle& style = *static_cast<const DemangleStyle*>(p);
  if (style.kind == DemangleStyle::Kind::Legacy) return legacy::display_demangle(&style.legacy, f);
  return v0::display_demangle(&style.v0, f);
}

Result display_demangle(const void* p, Formatter* f) {
  const Demangle& d = *static_cast<const Demangle*>(p);
  if (d.style.is_none()) return f->write_str(d.original);
  SizeLimitedFmtAdapter limited(f->out, MAX_SIZE);
  u32 flags = core::fmt::flags::DEFAULT;
  if (f->alternate()) flags |= core::fmt::flags::ALTERNATE;
  // Only the alternate flag is carried over from the caller's formatter.
  Formatter inner(core::fmt::as_write(limited), core::fmt::FormattingOptions{flags, 0, 0});
  const Result r = display_demangle_style(&*d.style, &inner);
  // The adapter reports its limit as the same `Err` a failing sink gives, so `exhausted` has to be
  // asked first: reaching the limit prints the marker and goes on to the suffix, a sink failure
  // ends the call.
  if (limited.exhausted()) {
    if (f->write_str(SIZE_LIMIT_REACHED) != Result::Ok) return Result::Err;
  } else if (r != Result::Ok) {
    return Result::Err;
  }
  if (d.suffix.is_empty()) return Result::Ok;
  return f->write_str(d.suffix);
}

Result debug_demangle(const void* d, Formatter* f) { return display_demangle(d, f); }

}  // namespace quon::quonc_demangle
