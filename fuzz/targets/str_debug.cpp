// Debug of a string (`debug_str`) over any valid UTF-8, against the output written out
// plainly: the quotes around each character's `escape_debug_ext` with the string's options
// (grapheme extenders escaped, the double quote escaped, the single quote not), characters
// that stand for themselves joined into runs of one write each.
//
// Input: bytes, of which the valid UTF-8 is kept (each invalid unit dropped), so the text
// exercises the vector scan, the block masks and the generated table at every offset and
// length. The text sits in an allocation of exactly its length, so a read past the end is
// an address-sanitizer report. A sink refusing one chosen write must end the call there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/char/methods.h"
#include "core/fmt/formatter.h"
#include "core/str/validations.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"

using namespace quon;
using namespace quon::core::fmt;
using quon::fuzz::append_utf8;
using quon::fuzz::FuzzInput;
using quon::fuzz::RecordingSink;
namespace methods = quon::core::char_::methods;

namespace {

[[noreturn]] void fail(const char* what, const ::std::string& text) {
  ::std::fprintf(stderr, "str_debug: %s for a text of %zu bytes:", what, text.size());
  for (unsigned char c : text) ::std::fprintf(stderr, " %02x", c);
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

// The valid UTF-8 of the input, each invalid unit dropped.
::std::string valid_part(const u8* data, usize size) {
  ::std::string out;
  usize i = 0;
  while (i < size) {
    auto r = core::str::validations::run_utf8_validation(data + i, size - i);
    if (r.is_ok()) {
      out.append(reinterpret_cast<const char*>(data + i), size - i);
      break;
    }
    usize good = r.err().valid_up_to;
    out.append(reinterpret_cast<const char*>(data + i), good);
    Option<u8> bad = r.err().error_len;
    i += good + (bad ? *bad : size - i - good);
  }
  return out;
}

// The expected output and the number of writes between the quotes.
::std::string expected(const ::std::string& text, usize* writes) {
  ::std::string out = "\"";
  bool in_run = false;
  *writes = 2;
  const u8* p = reinterpret_cast<const u8*>(text.data());
  const u8* end = p + text.size();
  while (Option<u32> c = core::str::validations::next_code_point(&p, end)) {
    auto e = methods::escape_debug_ext(*c, methods::EscapeDebugExtArgs{true, false, true});
    if (e.inner().is_literal_char()) {
      append_utf8(out, *c);
      *writes += !in_run;
      in_run = true;
    } else {
      while (Option<u32> x = e.next()) append_utf8(out, *x);
      ++*writes;
      in_run = false;
    }
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  u32 refuse = in.take<u32>();
  Slice<const u8> rest = in.rest();
  ::std::string text = valid_part(rest.ptr, rest.len);
  // Exactly the text's bytes, so that a read beyond them is reported.
  char* heap = static_cast<char*>(::std::malloc(text.size() + 1));
  if (!text.empty()) ::std::memcpy(heap, text.data(), text.size());
  Str s{heap, text.size()};

  usize writes;
  const ::std::string want = expected(text, &writes);
  RecordingSink all;
  Formatter f(all.as_write());
  if (debug_str(&s, &f) != Result::Ok) fail("a sink that accepts everything saw a failure", text);
  if (all.output() != want) fail("the output differs", text);
  if (all.writes() != writes) fail("the runs were not merged into one write each", text);

  usize k = refuse % writes;
  RecordingSink some(k);
  Formatter g(some.as_write());
  if (debug_str(&s, &g) != Result::Err) fail("a refused write did not fail the call", text);
  if (some.output() != want.substr(0, all.output_after(k))) fail("output before the refusal", text);
  ::std::free(heap);
  return 0;
}
