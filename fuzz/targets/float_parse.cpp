// Decimal text to f64, f32 and f16, against the C library's strtod and strtof.
//
// Input: the bytes are the text itself (up to 1200 of them, so long-digit inputs and the
// slow path are reached). The library's grammar (an optional sign, digits with at most one
// point, an optional exponent; "inf", "infinity", "nan" in any case) is a subset of what
// strtod reads, so:
// - accepted text must be read whole by strtod/strtof with the same bits (any NaN matches
//   any NaN);
// - text that strtod reads whole and that uses only the library's characters must be
//   accepted (hexadecimal floats, blanks and "nan(...)" are strtod's alone);
// - f16 accepts exactly what f64 accepts (there is no C oracle for its value).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/num/dec2flt.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace dec2flt = quon::core::num::dec2flt;

namespace {

[[noreturn]] void fail(const char* what, const ::std::string& text) {
  ::std::fprintf(stderr, "float_parse: %s for \"%s\"\n", what, text.c_str());
  ::std::abort();
}

bool lower_equals(const ::std::string& s, usize from, const char* word) {
  usize n = ::std::strlen(word);
  if (s.size() - from != n) return false;
  for (usize i = 0; i < n; ++i)
    if ((s[from + i] | 0x20) != word[i]) return false;
  return true;
}

// Whether the text uses only what the library's grammar is made of.
bool in_library_alphabet(const ::std::string& s) {
  usize from = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (lower_equals(s, from, "inf") || lower_equals(s, from, "infinity") ||
      lower_equals(s, from, "nan"))
    return true;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
      return false;
  return true;
}

template <class F>
bool same_bits(F a, F b) {
  if (::std::isnan(a) && ::std::isnan(b)) return true;
  return ::std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  Slice<const u8> bytes = in.bytes(1200);
  ::std::string text(reinterpret_cast<const char*>(bytes.ptr), bytes.len);
  if (text.find('\0') != ::std::string::npos) return 0;  // strtod would stop there

  auto r64 = dec2flt::from_str_f64(text.data(), text.size());
  auto r32 = dec2flt::from_str_f32(text.data(), text.size());
  auto r16 = dec2flt::from_str_f16(text.data(), text.size());
  if (r64.is_ok() != r32.is_ok() || r64.is_ok() != r16.is_ok())
    fail("the three widths disagree on acceptance", text);

  char* end64 = nullptr;
  char* end32 = nullptr;
  errno = 0;
  double c64 = ::std::strtod(text.c_str(), &end64);
  float c32 = ::std::strtof(text.c_str(), &end32);
  bool whole = !text.empty() && end64 == text.c_str() + text.size() &&
               end32 == text.c_str() + text.size();

  if (r64.is_ok()) {
    if (!whole) fail("accepted text that strtod does not read whole", text);
    if (!same_bits(r64.value(), c64)) fail("f64 differs from strtod", text);
    if (!same_bits(r32.value(), c32)) fail("f32 differs from strtof", text);
  } else {
    if (whole && in_library_alphabet(text)) fail("rejected text that strtod reads whole", text);
    dec2flt::FloatErrorKind want =
        text.empty() ? dec2flt::FloatErrorKind::Empty : dec2flt::FloatErrorKind::Invalid;
    if (r64.err().kind != want) fail("wrong error kind", text);
  }
  return 0;
}
