// UTF-16 to text: `String::from_utf16`, `from_utf16le`, `from_utf16be` and their lossy
// forms, against a reference decoder written plainly here.
//
// The reference: a high surrogate (D800..DBFF) directly followed by a low one (DC00..DFFF)
// is one supplementary character; any other surrogate is unpaired. The strict forms fail
// on the first unpaired surrogate, and the byte forms on an odd byte count; the lossy forms
// put U+FFFD for each unpaired surrogate and one more for an odd trailing byte.
//
// Input: one byte of shape (whether the byte text starts one byte off an even address,
// which the little-endian form reads in place only when aligned; raw bytes or a recipe of
// units; the recipe's byte order; an odd trailing byte), then the bytes or the recipe.
// Every text sits in an allocation of exactly its length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc/string.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"

using namespace quon;
using quon::alloc::string::String;
using quon::fuzz::append_utf8;
using quon::fuzz::FuzzInput;

namespace {

[[noreturn]] void fail(const char* what, const ::std::vector<u8>& bytes) {
  ::std::fprintf(stderr, "utf16: %s; input of %zu bytes:", what, bytes.size());
  for (usize i = 0; i < bytes.size() && i < 64; ++i)
    ::std::fprintf(stderr, " %02x", unsigned(bytes[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

// The units of the byte text in one order (an odd trailing byte left out).
::std::vector<u16> units_of(const ::std::vector<u8>& b, bool big_endian) {
  ::std::vector<u16> u;
  for (usize i = 0; i + 1 < b.size(); i += 2)
    u.push_back(big_endian ? u16((b[i] << 8) | b[i + 1]) : u16((b[i + 1] << 8) | b[i]));
  return u;
}

struct Decoded {
  ::std::string lossy;
  bool valid;  // no unpaired surrogate
};
Decoded reference(const ::std::vector<u16>& u) {
  Decoded d{{}, true};
  for (usize i = 0; i < u.size(); ++i) {
    u32 c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      append_utf8(d.lossy, 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      append_utf8(d.lossy, 0xFFFD);
      d.valid = false;
    } else {
      append_utf8(d.lossy, c);
    }
  }
  return d;
}

bool same_bytes(const String& s, const ::std::string& want) {
  return s.len() == want.size() && (want.empty() || ::std::memcmp(s.as_ptr(), want.data(), want.size()) == 0);
}

// The recipe: mostly characters and pairs, with lone surrogates and raw units mixed in.
::std::vector<u16> recipe(FuzzInput& in) {
  ::std::vector<u16> u;
  while (in.left() != 0) {
    u8 op = in.take<u8>();
    switch (op % 4) {
      case 0: {
        u16 c = in.take<u16>();
        if (c >= 0xD800 && c < 0xE000) c = u16(c - 0x5000);  // a character, no surrogate
        u.push_back(c);
        break;
      }
      case 1: {
        u32 c = in.take<u32>() % 0x100000;
        u.push_back(u16(0xD800 + (c >> 10)));
        u.push_back(u16(0xDC00 + (c & 0x3FF)));
        break;
      }
      case 2: u.push_back(u16(0xD800 + in.take<u16>() % 0x800)); break;
      default: u.push_back(in.take<u16>()); break;
    }
  }
  return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  const u8 shape = in.take<u8>();
  const usize skew = shape & 1;
  ::std::vector<u8> bytes;
  if (shape & 2) {
    const bool be = shape & 4;
    for (u16 c : recipe(in)) {
      bytes.push_back(u8(be ? c >> 8 : c));
      bytes.push_back(u8(be ? c : c >> 8));
    }
    if (shape & 8) bytes.push_back(shape);
  } else {
    Slice<const u8> r = in.rest();
    bytes.assign(r.ptr, r.ptr + r.len);
  }
  const bool odd = bytes.size() % 2 != 0;

  u8* alloc = new u8[skew + bytes.size()];
  u8* b = alloc + skew;
  if (!bytes.empty()) ::std::memcpy(b, bytes.data(), bytes.size());
  const Slice<const u8> text{b, bytes.size()};

  for (int order = 0; order < 2; ++order) {
    const bool be = order == 1;
    const ::std::vector<u16> units = units_of(bytes, be);
    const Decoded want = reference(units);
    ::std::string want_lossy = want.lossy;
    if (odd) want_lossy += "\xEF\xBF\xBD";

    auto strict = be ? String::from_utf16be(text) : String::from_utf16le(text);
    if (strict.is_ok() != (want.valid && !odd)) fail(be ? "from_utf16be validity" : "from_utf16le validity", bytes);
    if (strict.is_ok() && !same_bytes(strict.value(), want.lossy))
      fail(be ? "from_utf16be text" : "from_utf16le text", bytes);
    String lossy = be ? String::from_utf16be_lossy(text) : String::from_utf16le_lossy(text);
    if (!same_bytes(lossy, want_lossy)) fail(be ? "from_utf16be_lossy text" : "from_utf16le_lossy text", bytes);

    if (!be) {
      // The units themselves, in their own allocation.
      u16* u = new u16[units.size()];
      if (!units.empty()) ::std::memcpy(u, units.data(), units.size() * 2);
      const Slice<const u16> us{u, units.size()};
      auto s = String::from_utf16(us);
      if (s.is_ok() != want.valid) fail("from_utf16 validity", bytes);
      if (s.is_ok() && !same_bytes(s.value(), want.lossy)) fail("from_utf16 text", bytes);
      if (!same_bytes(String::from_utf16_lossy(us), want.lossy)) fail("from_utf16_lossy text", bytes);
      delete[] u;
    }
  }
  delete[] alloc;
  return 0;
}
