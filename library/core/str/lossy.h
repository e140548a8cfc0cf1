// Arbitrary bytes as a sequence of chunks, each a valid UTF-8 run followed by at most one
// invalid unit (0 to 3 bytes), and the lossy Debug of bytes built on them.
//
// An invalid unit is the longest prefix of a well-formed sequence that the input holds
// before it goes wrong (a lone byte when the lead byte itself is wrong), so each maximal
// ill-formed subsequence becomes exactly one replacement character in lossy decoding.
// Only the last chunk can have an empty invalid part.
//
//   Utf8Chunks chunks(bytes);
//   while (Option<Utf8Chunk> c = chunks.next()) { out(c->valid); if (!c->invalid.is_empty()) out("\uFFFD"); }
//
// `Debug` shows bytes as a quoted string: valid text escaped as Debug escapes characters
// (both quotes escaped), each invalid byte as \xHH in upper-case hexadecimal.
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::str::lossy {

struct Utf8Chunk {
  Str valid;
  Slice<const u8> invalid;
};
static_assert(sizeof(Utf8Chunk) == 16 && ::std::is_trivially_copyable_v<Utf8Chunk>);

class Utf8Chunks {
 public:
  explicit constexpr Utf8Chunks(Slice<const u8> source) : source_(source) {}
  QUON_EXPORT Option<Utf8Chunk> next();
  Slice<const u8> remaining() const { return source_; }

 private:
  Slice<const u8> source_;
};
static_assert(sizeof(Utf8Chunks) == 8);

// The bytes to show with `debug_lossy`.
struct Debug {
  Slice<const u8> bytes;
};

// "\"" + escaped text + "\""; invalid bytes as \xHH (upper case). Not padded.
QUON_EXPORT fmt::Result debug_lossy(const void* d /* Debug* */, fmt::Formatter* f);
// `Utf8Chunks { source: "<lossy Debug of the remaining bytes>" }`.
QUON_EXPORT fmt::Result debug_utf8_chunks(const void* c /* Utf8Chunks* */, fmt::Formatter* f);

}  // namespace quon::core::str::lossy
