/*
 * Adapts sinks to the untyped write table: default operations for a sink reference, plus constant
 * tables that make a `WriteRef` or a `Formatter` itself a sink. Each table function casts `self`
 * back to its table's type, so a table must be paired with a pointer to that type.
 */
#include "core/fmt/write.h"

namespace quon::core::fmt {

Result default_write_char(WriteRef sink, u32 c) {
  if (c < 0x80) {
    char b = char(c);
    return sink.vtable->write_str(sink.data, &b, 1);
  }
  // UTF-8 needs at most four bytes; U+20AC becomes E2 82 AC, so n is 3.
  u8 buf[4];
  usize n = char_::methods::encode_utf8_raw_unchecked(c, buf);
  return sink.vtable->write_str(sink.data, reinterpret_cast<const char*>(buf), n);
}

Result default_write_fmt(WriteRef sink, const Arguments* args) { return write(sink, args); }

namespace {

Result forward_write_str(void* self, const char* data, usize len) {
  WriteRef* inner = static_cast<WriteRef*>(self);
  return inner->vtable->write_str(inner->data, data, len);
}
// Uses the inner table's own entry, not the default, so a sink's custom `write_char` still runs.
Result forward_write_char(void* self, u32 c) {
  WriteRef* inner = static_cast<WriteRef*>(self);
  return inner->vtable->write_char(inner->data, c);
}
Result forward_write_fmt(void* self, const Arguments* args) {
  WriteRef* inner = static_cast<WriteRef*>(self);
  return inner->vtable->write_fmt(inner->data, args);
}

Result formatter_write_str(void* self, const char* data, usize len) {
  return static_cast<Formatter*>(self)->write_str(Str{data, len});
}
Result formatter_write_char(void* self, u32 c) {
  return static_cast<Formatter*>(self)->write_char(c);
}
Result formatter_write_fmt(void* self, const Arguments* args) {
  return static_cast<Formatter*>(self)->write_fmt(args);
}

}  // namespace

// `constinit` rules out dynamic initialisation, so static constructors elsewhere can already use
// the table.
constinit const WriteVTable FORWARD_WRITE_VTABLE{
    VTableHeader{nullptr, sizeof(WriteRef), alignof(WriteRef)}, &forward_write_str,
    &forward_write_char, &forward_write_fmt};

constinit const WriteVTable FORMATTER_WRITE_VTABLE{
    VTableHeader{nullptr, sizeof(Formatter), alignof(Formatter)}, &formatter_write_str,
    &formatter_write_char, &formatter_write_fmt};

}  // namespace quon::core::fmt
