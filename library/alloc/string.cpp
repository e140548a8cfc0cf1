#include "alloc/string.h"

#include "core/char/methods.h"
#include "core/dynamic.h"
#include "core/fmt/write.h"

namespace quon::alloc::string {

using core::result::Result;

using StringSink = core::fmt::detail::SinkTable<String>;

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
  vec_.reserve(n);
  // Encoded straight into the spare capacity.
  core::char_::methods::encode_utf8_raw_unchecked(c, vec_.as_mut_ptr() + vec_.len());
  vec_.set_len(vec_.len() + n);
}

core::fmt::Result String::write_fmt(const core::fmt::Arguments* args) {
  return core::fmt::write(this, &STRING_WRITE_VTABLE, args);
}

void String::reserve(usize additional) { vec_.reserve(additional); }
void String::reserve_exact(usize additional) { vec_.reserve_exact(additional); }
Result<Unit, TryReserveError> String::try_reserve(usize additional) {
  return vec_.try_reserve(additional);
}
Result<Unit, TryReserveError> String::try_reserve_exact(usize additional) {
  return vec_.try_reserve_exact(additional);
}

core::fmt::WriteRef String::as_write() { return core::fmt::WriteRef{this, &STRING_WRITE_VTABLE}; }

core::fmt::Result display_string(const void* self, core::fmt::Formatter* f) {
  return f->pad(static_cast<const String*>(self)->as_str());
}

}  // namespace quon::alloc::string
