// `Formatter::pad` and `Formatter::pad_integral` with any options and any bytes.
//
// Texts are arbitrary (invalid UTF-8 included) and each sits in an allocation of exactly
// its length, so a lead-byte walk that runs past the end is an address-sanitizer report.
// The output is compared with the padding rules, written out plainly here:
// - pad: precision cuts the text to that many characters (for valid UTF-8; for other
//   bytes only safety is checked), width pads to that many characters with the fill,
//   left-aligned unless the flag word says otherwise, centre putting the odd one after;
// - pad_integral: sign ('-', or '+' when asked), the prefix when alternate, then the
//   digits; width counts the digits' bytes and the prefix's characters; sign-aware zero
//   padding puts zeros between prefix and digits whatever the fill and alignment, other
//   padding is right-aligned by default; the options are the same afterwards.
// A sink that refuses one write must make the call fail, with no write after it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fmt/formatter.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"

using namespace quon;
using namespace quon::core::fmt;
using quon::fuzz::append_utf8;
using quon::fuzz::FuzzInput;
using quon::fuzz::RecordingSink;

namespace {

[[noreturn]] void fail(const char* what, const ::std::string& got, const ::std::string& want) {
  ::std::fprintf(stderr, "fmt_pad: %s\n  got  %zu bytes\n  want %zu bytes\n", what, got.size(),
                 want.size());
  ::std::abort();
}

// Characters in the sense of the counter: bytes that are not continuation bytes.
usize chars_of(const ::std::vector<char>& t) {
  usize n = 0;
  for (char c : t) n += (u8(c) & 0xC0) != 0x80;
  return n;
}

bool valid_utf8(const ::std::vector<char>& t) {
  usize i = 0;
  while (i < t.size()) {
    u8 b = u8(t[i]);
    usize n;
    u32 c;
    if (b < 0x80) { n = 1; c = b; }
    else if (b >= 0xC2 && b < 0xE0) { n = 2; c = b & 0x1F; }
    else if (b >= 0xE0 && b < 0xF0) { n = 3; c = b & 0x0F; }
    else if (b >= 0xF0 && b < 0xF5) { n = 4; c = b & 0x07; }
    else return false;
    if (i + n > t.size()) return false;
    for (usize k = 1; k < n; ++k) {
      u8 cb = u8(t[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += n;
  }
  return true;
}

// The first `n` characters of valid UTF-8.
::std::string first_chars(const ::std::vector<char>& t, usize n) {
  usize i = 0;
  for (usize k = 0; k < n && i < t.size(); ++k) {
    ++i;
    while (i < t.size() && (u8(t[i]) & 0xC0) == 0x80) ++i;
  }
  return ::std::string(t.data(), i);
}

::std::string fill_of(u32 fill, usize n) {
  ::std::string s;
  for (usize i = 0; i < n; ++i) append_utf8(s, fill);
  return s;
}

// Text around which `padding` fill characters go, by the word's alignment or the default.
::std::string padded(u32 word, usize padding, Alignment default_align, const ::std::string& body) {
  Alignment a = flags::alignment_of(word);
  if (a == Alignment::Unknown) a = default_align;
  usize pre = a == Alignment::Left ? 0 : a == Alignment::Right ? padding : padding / 2;
  u32 fill = flags::fill(word);
  return fill_of(fill, pre) + body + fill_of(fill, padding - pre);
}

// Expected output of pad, or false where only safety is checked.
bool expected_pad(const FormattingOptions& o, const ::std::vector<char>& t, ::std::string& out) {
  bool has_width = o.flags & flags::WIDTH;
  bool has_precision = o.flags & flags::PRECISION;
  ::std::string body(t.data(), t.size());
  usize chars = chars_of(t);
  if (has_precision) {
    if (!valid_utf8(t)) return false;
    body = first_chars(t, o.precision);
    if (chars > o.precision) chars = o.precision;
  }
  out = has_width && o.width > chars ? padded(o.flags, o.width - chars, Alignment::Left, body) : body;
  return true;
}

::std::string expected_pad_integral(const FormattingOptions& o, bool nonneg,
                                    const ::std::vector<char>& prefix,
                                    const ::std::vector<char>& digits) {
  ::std::string head;
  if (!nonneg) head += '-';
  else if (o.flags & flags::SIGN_PLUS) head += '+';
  usize total = digits.size() + head.size();
  if (o.flags & flags::ALTERNATE) {
    head.append(prefix.data(), prefix.size());
    total += chars_of(prefix);
  }
  ::std::string body(digits.data(), digits.size());
  if (!(o.flags & flags::WIDTH) || o.width <= total) return head + body;
  usize padding = o.width - total;
  if (o.flags & flags::SIGN_AWARE_ZERO_PAD) return head + fill_of('0', padding) + body;
  return padded(o.flags, padding, Alignment::Right, head + body);
}

::std::vector<char> text(FuzzInput& in, usize max) {
  Slice<const u8> b = in.bytes(in.below(u32(max) + 1));
  return ::std::vector<char>(b.ptr, b.ptr + b.len);
}

Str as_str(const ::std::vector<char>& t) { return Str{t.data(), t.size()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  FormattingOptions options{in.take<u32>(), in.take<u16>(), in.take<u16>()};
  // Widths up to 1023: each fill character is one sink call, and a run that pads to 65535
  // three times per input does a few hundred inputs a second. The padding arithmetic only
  // subtracts and halves, so the top of the range holds nothing the lower part does not.
  options.width &= 0x3ff;
  usize refuse = in.take<u16>();
  bool integral = in.flag();
  bool nonneg = in.flag();
  ::std::vector<char> prefix, digits, plain;
  if (integral) {
    prefix = text(in, 8);
    digits = text(in, 64);
  } else {
    Slice<const u8> rest = in.rest();
    plain.assign(rest.ptr, rest.ptr + rest.len);
  }

  auto run = [&](RecordingSink& sink) {
    Formatter f(sink.as_write(), options);
    Result r = integral ? f.pad_integral(nonneg, as_str(prefix), as_str(digits)) : f.pad(as_str(plain));
    if (f.options.flags != options.flags || f.options.width != options.width ||
        f.options.precision != options.precision)
      fail("the formatter's options changed", "", "");
    return r;
  };

  RecordingSink full;
  if (run(full) != Result::Ok) fail("a sink that accepts everything saw a failure", "", "");
  ::std::string want;
  bool checked = integral ? (want = expected_pad_integral(options, nonneg, prefix, digits), true)
                          : expected_pad(options, plain, want);
  if (checked && full.output() != want) fail("output differs from the padding rules", full.output(), want);

  if (full.writes() != 0) {
    usize k = refuse % full.writes();
    RecordingSink refusing(k);
    if (run(refusing) != Result::Err) fail("a refused write did not fail the call", "", "");
    if (refusing.output() != full.output().substr(0, full.output_after(k)))
      fail("the output before the refused write differs", refusing.output(), full.output());
  }
  return 0;
}
