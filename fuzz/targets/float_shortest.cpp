// Shortest float text of f64, f32 and f16 bit patterns: the direct text layout against the
// parts layout, and the text read back.
//
// Input: 8 bytes of f64 bits, then 4 of f32 and 2 of f16 bits. For each value, in fixed
// notation (with no and with one forced fraction digit) and in exponent notation:
// - the text layout gives exactly the bytes of the parts layout, or nothing exactly when
//   those are longer than its capacity;
// - a finite value's text parses back to the same bits, with the library's parser and,
//   for f64 and f32, with strtod/strtof.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/num/dec2flt.h"
#include "core/num/flt2dec.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace flt2dec = quon::core::num::flt2dec;
namespace dec2flt = quon::core::num::dec2flt;
using quon::core::num::F16;
using quon::core::num::fmt::Formatted;
using quon::core::num::fmt::Part;

namespace {

[[noreturn]] void fail(const char* what, const ::std::string& text) {
  ::std::fprintf(stderr, "float_shortest: %s: \"%s\"\n", what, text.c_str());
  ::std::abort();
}

::std::string render(const Formatted& f) {
  static char big[2048];
  auto n = f.write(big, sizeof big);
  if (n.is_none()) fail("parts longer than any shortest text", "");
  return ::std::string(big, *n);
}

template <class T>
u64 bits_of(T v) {
  u64 b = 0;
  ::std::memcpy(&b, &v, sizeof v);
  return b;
}

template <class T>
void check_round_trip(T v, const ::std::string& text) {
  if (text.find_first_of("Ni") != ::std::string::npos) return;  // NaN and inf
  // An allocation of exactly the text's length, so a read past it is reported.
  char* exact = static_cast<char*>(::std::malloc(text.size()));
  ::std::memcpy(exact, text.data(), text.size());
  bool same;
  if constexpr (__is_same(T, double)) {
    auto r = dec2flt::from_str_f64(exact, text.size());
    same = r.is_ok() && bits_of(r.value()) == bits_of(v) &&
           bits_of(::std::strtod(text.c_str(), nullptr)) == bits_of(v);
  } else if constexpr (__is_same(T, float)) {
    auto r = dec2flt::from_str_f32(exact, text.size());
    same = r.is_ok() && bits_of(r.value()) == bits_of(v) &&
           bits_of(::std::strtof(text.c_str(), nullptr)) == bits_of(v);
  } else {
    auto r = dec2flt::from_str_f16(exact, text.size());
    same = r.is_ok() && r.value().bits == v.bits;
  }
  ::std::free(exact);
  if (!same) fail("text does not read back as the value", text);
}

template <class T>
void check(T v) {
  for (usize frac : {usize(0), usize(1)}) {
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    Part parts[4];
    ::std::string want =
        render(flt2dec::to_shortest_str(v, flt2dec::Sign::Minus, frac, buf, parts));
    char text[flt2dec::TEXT_CAP + flt2dec::TEXT_SLACK];
    auto got = flt2dec::to_shortest_text(v, flt2dec::Sign::Minus, frac, text);
    if (got.is_none() != (want.size() > flt2dec::TEXT_CAP)) fail("capacity decided wrongly", want);
    if (got && ::std::string(text, *got) != want) fail("fixed text differs from the parts", want);
    check_round_trip(v, want);
  }
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  Part parts[6];
  ::std::string want =
      render(flt2dec::to_shortest_exp_str(v, flt2dec::Sign::MinusPlus, 0, 0, false, buf, parts));
  char text[flt2dec::TEXT_CAP + flt2dec::TEXT_SLACK];
  auto got = flt2dec::to_shortest_exp_text(v, flt2dec::Sign::MinusPlus, false, text);
  if (!got || ::std::string(text, *got) != want) fail("exponent text differs from the parts", want);
  check_round_trip(v, want[0] == '+' ? want.substr(1) : want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  u64 b64 = in.take<u64>();
  u32 b32 = in.take<u32>();
  u16 b16 = in.take<u16>();
  double d;
  ::std::memcpy(&d, &b64, 8);
  float f;
  ::std::memcpy(&f, &b32, 4);
  check(d);
  check(f);
  check(F16{b16});
  return 0;
}
