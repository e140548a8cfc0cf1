/*
 * Builds owned UTF-8 text on top of a byte vector: text is appended directly or through the
 * formatting engine, and raw bytes or UTF-16 are converted into it. UTF-8 input is either
 * validated and its vector taken over, or walked as chunks with U+FFFD put in for the invalid
 * parts. UTF-16 input runs through one strict and one lossy decoder, both templates over a source
 * of units, so a slice of units and a run of byte pairs share the same loops.
 */
#include "alloc/string.h"

#include "alloc/borrow.h"
#include "core/char/decode.h"
#include "core/str/converts.h"
#include "core/str/lossy.h"
#include "core/str/validations.h"
#include "core/char/methods.h"
#include "core/dynamic.h"
#include "core/fmt/write.h"

namespace quon::alloc::string {

using core::result::Result;

using StringSink = core::fmt::detail::SinkTable<String>;

// Constant-initialised, so a static initialiser in another source file can already format into a
// String.
constinit const core::fmt::WriteVTable STRING_WRITE_VTABLE{
    core::dynamic::header_of<String>(), &StringSink::write_str, &StringSink::write_char,
    &StringSink::write_fmt};

String String::with_capacity(usize capacity) {
  String s;
  s.vec_ = Vec<u8>::with_capacity(capacity);
  return s;
}

String String::from(Str text) {
  String s = with_capacity(text.len);
  s.push_str(text);
  return s;
}

String String::clone() const { return from(as_str()); }

void String::push_str(Str s) {
  vec_.extend_from_slice(Slice<const u8>{s.bytes(), s.len});
}

void String::push(u32 c) {
  usize n = core::char_::methods::len_utf8(c);
  // Reserving comes before `as_mut_ptr()` is read, because growth may move the buffer. U+20AC, for
  // example, needs n = 3 free bytes.
  vec_.reserve(n);
  // Encoded straight into the spare capacity.
  core::char_::methods::encode_utf8_raw_unchecked(c, vec_.as_mut_ptr() + vec_.len());
  vec_.set_len(vec_.len() + n);
}

core::fmt::Result String::write_fmt(const core::fmt::Arguments* args) {
  // The engine gets this string paired with its table, so formatted pieces come back as appends to
  // the same string.
  return core::fmt::write(this, &STRING_WRITE_VTABLE, args);
}

void String::reserve(usize additional) { vec_.reserve(additional); }
void String::reserve_exact(usize additional) { vec_.reserve_exact(additional); }
core::result::Result<Unit, TryReserveError> String::try_reserve(usize additional) {
  return vec_.try_reserve(additional);
}
core::result::Result<Unit, TryReserveError> String::try_reserve_exact(usize additional) {
  return vec_.try_reserve_exact(additional);
}

core::fmt::WriteRef String::as_write() { return core::fmt::WriteRef{this, &STRING_WRITE_VTABLE}; }

core::fmt::Result display_string(const void* self, core::fmt::Formatter* f) {
  return f->pad(static_cast<const String*>(self)->as_str());
}

core::str::pattern::StrSearcher into_searcher(const String* needle, Str haystack) {
  return core::str::pattern::StrSearcher::new_(haystack, needle->as_str());
}

core::fmt::Result debug_string(const void* self, core::fmt::Formatter* f) {
  return core::fmt::write_str_debug(static_cast<const String*>(self)->as_str(), f);
}



namespace {

constexpr Str REPLACEMENT = "\xEF\xBF\xBD"_s;  // U+FFFD

// Appends the chunks of `bytes` with U+FFFD for each invalid part.
void push_lossy(String& out, Slice<const u8> bytes) {
  core::str::lossy::Utf8Chunks chunks(bytes);
  while (Option<core::str::lossy::Utf8Chunk> c = chunks.next()) {
    out.push_str(c->valid);
    // A chunk that ends with the input has no invalid part and must not add a replacement. Bytes
    // 61 FF 62 give ("a", FF) and ("b", empty), so "a", U+FFFD, "b": five bytes from three, which
    // is why the output can outgrow a capacity set from the input length.
    if (!c->invalid.is_empty()) out.push_str(REPLACEMENT);
  }
}

// Units assembled from byte pairs in either order.
struct BytePairs {
  Slice<const u8> bytes;
  bool big_endian;
  usize pos = 0;
  Option<u16> next() {
    // `pos` advances only after two bytes were seen to remain, so the subtraction cannot wrap. A
    // single trailing byte ends the sequence and is left to the caller.
    if (bytes.len - pos < 2) return None;
    u8 a = bytes.ptr[pos], b = bytes.ptr[pos + 1];
    pos += 2;
    // Bytes 20 AC read as 0x20AC in big-endian order and as 0xAC20 in little-endian order.
    return big_endian ? u16((a << 8) | b) : u16((b << 8) | a);
  }
};

template <class Src>
core::result::Result<String, FromUtf16Error> decode_strict(Src src, usize units) {
  // One byte per unit is only a starting capacity: a unit such as 0x20AC takes three bytes, and
  // `push` grows the buffer as needed.
  String out = String::with_capacity(units);
  core::char_::decode::DecodeUtf16<Src> d(src);
  while (auto r = d.next()) {
    // Text decoded so far is dropped with `out`; the error carries none of it.
    if (r->is_err()) return Err(FromUtf16Error{});
    out.push(r->value());
  }
  return Ok(static_cast<String&&>(out));
}

template <class Src>
String decode_lossy(Src src, usize units) {
  String out = String::with_capacity(units);
  core::char_::decode::DecodeUtf16<Src> d(src);
  while (auto r = d.next()) out.push(r->is_ok() ? r->value() : 0xFFFD);
  return out;
}

core::result::Result<String, FromUtf16Error> from_utf16_bytes(Slice<const u8> bytes, bool big_endian) {
  // Checked up front because `BytePairs` would end quietly before an odd last byte and the
  // conversion would succeed.
  if (bytes.len % 2 != 0) return Err(FromUtf16Error{});
  // The target is little-endian: aligned little-endian bytes are the units themselves.
  if (!big_endian && reinterpret_cast<usize>(bytes.ptr) % alignof(u16) == 0)
    return String::from_utf16(
        Slice<const u16>{reinterpret_cast<const u16*>(bytes.ptr), bytes.len / 2});
  // Taken for big-endian or misaligned input; reading byte by byte needs no alignment.
  return decode_strict(BytePairs{bytes, big_endian}, bytes.len / 2);
}

String from_utf16_bytes_lossy(Slice<const u8> bytes, bool big_endian) {
  String out = decode_lossy(BytePairs{bytes, big_endian}, bytes.len / 2);
  // Five bytes decode as two units, and the fifth byte becomes one U+FFFD here.
  if (bytes.len % 2 != 0) out.push_str(REPLACEMENT);
  return out;
}

}  // namespace

String String::from_utf8_unchecked(Vec<u8> bytes) {
  String s;
  s.vec_ = static_cast<Vec<u8>&&>(bytes);
  return s;
}

core::result::Result<String, FromUtf8Error> String::from_utf8(Vec<u8> bytes) {
  // Validation reads the vector in place, so it has to finish before either return moves the
  // vector away.
  auto r = core::str::validations::run_utf8_validation(bytes.as_ptr(), bytes.len());
  if (r.is_err()) return Err(FromUtf8Error(static_cast<Vec<u8>&&>(bytes), r.err()));
  return Ok(from_utf8_unchecked(static_cast<Vec<u8>&&>(bytes)));
}

borrow::CowStr String::from_utf8_lossy(Slice<const u8> bytes) {
  core::str::lossy::Utf8Chunks chunks(bytes);
  Option<core::str::lossy::Utf8Chunk> first = chunks.next();
  if (first.is_none()) return borrow::CowStr::borrowed(""_s);
  // An empty invalid part in the first chunk means it reached the end of the input, so the whole
  // input is valid. The result then points into `bytes`, which must outlive it.
  if (first->invalid.is_empty()) return borrow::CowStr::borrowed(first->valid);
  String out = with_capacity(bytes.len);
  out.push_str(first->valid);
  out.push_str(REPLACEMENT);
  // The first chunk is already written, so only the bytes after it are walked again.
  push_lossy(out, chunks.remaining());
  return borrow::CowStr::owned(static_cast<String&&>(out));
}

String String::from_utf8_lossy_owned(Vec<u8> bytes) {
  borrow::CowStr cow = from_utf8_lossy(bytes.as_slice());
  if (cow.is_owned()) return static_cast<borrow::CowStr&&>(cow).into_owned();
  // A borrowed result proves the bytes valid, so the vector can be taken over unchecked. `cow`
  // still refers to that buffer and is not read after the move.
  return from_utf8_unchecked(static_cast<Vec<u8>&&>(bytes));
}

String FromUtf8Error::into_utf8_lossy() && {
  String out = String::with_capacity(bytes_.len());
  Slice<const u8> all = bytes_.as_slice();
  // The earlier validation vouches for this prefix, so it is copied unchecked and only the rest is
  // scanned. For 61 62 FF 63, `valid_up_to` is 2: "ab" is copied, then FF 63 adds U+FFFD and "c".
  out.push_str(core::str::converts::from_utf8_unchecked(all.sub(0, error_.valid_up_to)));
  push_lossy(out, all.sub(error_.valid_up_to, all.len));
  return out;
}

core::result::Result<String, FromUtf16Error> String::from_utf16(Slice<const u16> units) {
  return decode_strict(core::char_::decode::UnitSlice{units}, units.len);
}
String String::from_utf16_lossy(Slice<const u16> units) {
  return decode_lossy(core::char_::decode::UnitSlice{units}, units.len);
}
core::result::Result<String, FromUtf16Error> String::from_utf16le(Slice<const u8> bytes) {
  return from_utf16_bytes(bytes, false);
}
core::result::Result<String, FromUtf16Error> String::from_utf16be(Slice<const u8> bytes) {
  return from_utf16_bytes(bytes, true);
}
String String::from_utf16le_lossy(Slice<const u8> bytes) {
  return from_utf16_bytes_lossy(bytes, false);
}
String String::from_utf16be_lossy(Slice<const u8> bytes) {
  return from_utf16_bytes_lossy(bytes, true);
}

core::fmt::Result display_from_utf8_error(const void* e, core::fmt::Formatter* f) {
  Utf8Error err = static_cast<const FromUtf8Error*>(e)->utf8_error();
  return core::str::error::display_utf8_error(&err, f);
}

// The error value holds no data, so its pointer is ignored and the message is fixed.
core::fmt::Result display_from_utf16_error(const void*, core::fmt::Formatter* f) {
  return f->pad("invalid utf-16: lone surrogate found"_s);
}

}  // namespace quon::alloc::string
