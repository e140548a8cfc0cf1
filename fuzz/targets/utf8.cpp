// UTF-8 validation, the lossy chunk walk and the lossy and checked String conversions,
// against the reference decoder of the unit tests (support/utf8_reference.h, written from
// the table of well-formed sequences, not from the library's code).
//
// Checked, for every input:
// - `run_utf8_validation`: Ok exactly for valid input, else valid_up_to and error_len
//   (none for a sequence cut short by the end) as the reference reports them;
// - `Utf8Chunks`: the chunk sequence the reference's steps make (each valid run with the
//   invalid unit after it, only the last one with no invalid part), every view pointing
//   into the input where it belongs;
// - `String::from_utf8_lossy`: the reference's lossy text byte for byte, borrowed (the
//   input itself) exactly when the input is valid; `from_utf8_lossy_owned`, `from_utf8`
//   and `FromUtf8Error::into_utf8_lossy` agree with that.
//
// Input: one byte of shape (the text's misalignment, so the sixteen-byte blocks start
// anywhere; whether the rest is raw bytes or a recipe of mostly valid characters with
// raw bytes mixed in, so that long valid runs and errors deep inside them come up). The
// text ends where its allocation ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc/borrow.h"
#include "alloc/string.h"
#include "core/str/lossy.h"
#include "core/str/validations.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"
#include "support/utf8_reference.h"

using namespace quon;
using quon::alloc::string::String;
using quon::core::str::lossy::Utf8Chunk;
using quon::core::str::lossy::Utf8Chunks;
using quon::fuzz::append_utf8;
using quon::fuzz::FuzzInput;

namespace {

[[noreturn]] void fail(const char* what, const ::std::vector<u8>& v) {
  ::std::fprintf(stderr, "utf8: %s; input of %zu bytes:", what, v.size());
  for (usize i = 0; i < v.size() && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(v[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

// The recipe: an opcode byte, then what it needs. Characters come out well formed except
// for the raw bytes, which can be anything (lone continuation bytes, cut sequences, ...).
::std::vector<u8> from_recipe(FuzzInput& in) {
  ::std::vector<u8> out;
  ::std::string s;
  while (in.left() != 0) {
    u8 op = in.take<u8>();
    s.clear();
    switch (op % 8) {
      case 0: case 1: case 2:  // runs of ASCII, which the blocks skip by their high bits
        for (u32 k = 0, n = 1 + (op >> 3); k < n; ++k) s += char(0x20 + k % 0x5F);
        break;
      case 3: append_utf8(s, 0x80 + in.take<u16>() % 0x780); break;
      case 4: {
        u32 c = 0x800 + in.take<u16>() % 0xF800;
        if (c >= 0xD800 && c < 0xE000) c += 0x800;  // no surrogates
        append_utf8(s, c);
        break;
      }
      case 5: append_utf8(s, 0x10000 + in.take<u32>() % 0x100000); break;
      default: s += char(in.take<u8>()); break;
    }
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// The chunks the reference's steps make.
struct RefChunk {
  usize valid_from, valid_len, invalid_len;
};
::std::vector<RefChunk> reference_chunks(const ::std::vector<u8>& v) {
  ::std::vector<RefChunk> out;
  usize start = 0, i = 0;
  while (i < v.size()) {
    bool truncated;
    int n = quon_test::step(v, i, &truncated);
    if (n > 0) {
      i += usize(n);
      continue;
    }
    out.push_back(RefChunk{start, i - start, usize(-n)});
    i += usize(-n);
    start = i;
  }
  if (start < v.size()) out.push_back(RefChunk{start, v.size() - start, 0});
  return out;
}

bool same_bytes(Str s, const ::std::string& want) {
  return s.len == want.size() && (s.len == 0 || ::std::memcmp(s.ptr, want.data(), s.len) == 0);
}

Vec<u8> vec_of(const u8* p, usize n) {
  Vec<u8> v = Vec<u8>::with_capacity(n);
  v.extend_from_slice(Slice<const u8>{p, n});
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  const u8 shape = in.take<u8>();
  ::std::vector<u8> v;
  if (shape & 0x10) {
    v = from_recipe(in);
  } else {
    Slice<const u8> r = in.rest();
    v.assign(r.ptr, r.ptr + r.len);
  }
  // The text at any offset from the allocation's (aligned) start, ending with it.
  const usize skew = shape & 15;
  u8* alloc = new u8[skew + v.size()];
  u8* t = alloc + skew;
  if (!v.empty()) ::std::memcpy(t, v.data(), v.size());
  const usize len = v.size();

  // Validation.
  auto want = quon_test::reference_validate(v);
  auto got = core::str::validations::run_utf8_validation(t, len);
  if (got.is_ok() != !want.has_value()) fail("validation disagrees on validity", v);
  if (want) {
    auto e = got.err();
    if (e.valid_up_to != want->valid_up_to) fail("valid_up_to differs", v);
    if (e.error_len.is_some() != want->error_len.has_value()) fail("error_len presence differs", v);
    if (want->error_len && int(*e.error_len) != *want->error_len) fail("error_len differs", v);
  }

  // The chunk walk.
  ::std::vector<RefChunk> ref = reference_chunks(v);
  Utf8Chunks chunks(Slice<const u8>{t, len});
  usize k = 0;
  while (Option<Utf8Chunk> c = chunks.next()) {
    if (k == ref.size()) fail("more chunks than the reference", v);
    const RefChunk& r = ref[k++];
    if (c->valid.len != r.valid_len || (r.valid_len != 0 && c->valid.bytes() != t + r.valid_from))
      fail("a chunk's valid part differs", v);
    if (c->invalid.len != r.invalid_len ||
        (r.invalid_len != 0 && c->invalid.ptr != t + r.valid_from + r.valid_len))
      fail("a chunk's invalid part differs", v);
  }
  if (k != ref.size()) fail("fewer chunks than the reference", v);
  if (chunks.remaining().len != 0) fail("the walk ended with bytes left", v);

  // Lossy text, borrowed exactly when nothing was replaced.
  const ::std::string lossy = quon_test::reference_lossy(v);
  {
    alloc::borrow::CowStr cow = String::from_utf8_lossy(Slice<const u8>{t, len});
    if (!same_bytes(cow.as_str(), lossy)) fail("from_utf8_lossy text differs", v);
    if (cow.is_borrowed() == want.has_value()) fail("from_utf8_lossy borrowed wrongly", v);
    if (cow.is_borrowed() && len != 0 && cow.as_str().bytes() != t)
      fail("from_utf8_lossy borrowed something else", v);
  }
  {
    String s = String::from_utf8_lossy_owned(vec_of(t, len));
    if (!same_bytes(s.as_str(), lossy)) fail("from_utf8_lossy_owned text differs", v);
  }
  {
    auto r = String::from_utf8(vec_of(t, len));
    if (r.is_ok() != !want.has_value()) fail("from_utf8 disagrees on validity", v);
    if (r.is_ok()) {
      if (!same_bytes(r.value().as_str(), lossy)) fail("from_utf8 text differs", v);
    } else {
      auto e = r.err().utf8_error();
      if (e.valid_up_to != want->valid_up_to) fail("from_utf8 valid_up_to differs", v);
      String l = static_cast<alloc::string::FromUtf8Error&&>(r.err()).into_utf8_lossy();
      if (!same_bytes(l.as_str(), lossy)) fail("into_utf8_lossy text differs", v);
    }
  }
  delete[] alloc;
  return 0;
}
