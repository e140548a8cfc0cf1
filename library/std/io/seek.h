// `SeekFrom` and the `Seek` interface: moving the position of a reader or writer.
//
// A seekable object is any type with `io::Result<u64> seek(SeekFrom)`, which moves its
// position and returns the new one, counted in bytes from the start. The free functions
// here are the provided operations; each uses the object's own version where it has one
// (`stream_position`, `seek_relative`, `stream_len`) and the default otherwise.
//
// `SeekFrom` crosses into compiled code by layout: a 32-bit tag (0 `Start`, 1 `End`,
// 2 `Current`) at offset 0 and the 64-bit offset at offset 4, 12 bytes. `Start` holds an
// unsigned offset, the other two a signed one relative to the end or the current position.
// The descriptor layer takes it as it is, so this header is plain data and templates that
// call only the object they are given.
//
//   io::Result<u64> p = fd.seek(SeekFrom::End(-16));
//   io::Result<u64> here = seek::stream_position(reader);
#pragma once

#include <concepts>
#include <cstddef>

#include "core/result.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::io::seek {

struct SeekFrom {
  enum class Kind : u32 { Start = 0, End = 1, Current = 2 };
  Kind kind;
  u64 bits;  // Start: the offset; End, Current: the signed offset's two's complement

  static constexpr SeekFrom Start(u64 offset) { return SeekFrom{Kind::Start, offset}; }
  static constexpr SeekFrom End(i64 offset) { return SeekFrom{Kind::End, u64(offset)}; }
  static constexpr SeekFrom Current(i64 offset) { return SeekFrom{Kind::Current, u64(offset)}; }

  // Start's offset.
  constexpr u64 start() const { return bits; }
  // End's or Current's offset.
  constexpr i64 relative() const { return i64(bits); }
};
static_assert(sizeof(SeekFrom) == 12 && alignof(SeekFrom) == 4);
static_assert(offsetof(SeekFrom, kind) == 0 && offsetof(SeekFrom, bits) == 4);

template <class S>
concept Seeker = requires(S& s, SeekFrom pos) {
  { s.seek(pos) } -> ::std::same_as<Result<u64>>;
};

// The current position: the object's own query, or a seek by 0 from it.
template <Seeker S>
Result<u64> stream_position(S& s) {
  if constexpr (requires { { s.stream_position() } -> ::std::same_as<Result<u64>>; }) {
    return s.stream_position();
  } else {
    return s.seek(SeekFrom::Current(0));
  }
}

// Moves by `offset` from the current position without reporting where that is. Buffered
// readers have their own, which keeps the buffer when the target lies inside it.
template <Seeker S>
Result<Unit> seek_relative(S& s, i64 offset) {
  if constexpr (requires { { s.seek_relative(offset) } -> ::std::same_as<Result<Unit>>; }) {
    return s.seek_relative(offset);
  } else {
    Result<u64> r = s.seek(SeekFrom::Current(offset));
    if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
    return Ok();
  }
}

// Back to the start.
template <Seeker S>
Result<Unit> rewind(S& s) {
  Result<u64> r = s.seek(SeekFrom::Start(0));
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok();
}

// The length of the stream: the object's own, or the end's position found by seeking there
// and back (the position is left where it was unless a seek fails).
template <Seeker S>
Result<u64> stream_len(S& s) {
  if constexpr (requires { { s.stream_len() } -> ::std::same_as<Result<u64>>; }) {
    return s.stream_len();
  } else {
    Result<u64> here = stream_position(s);
    if (here.is_err()) return here;
    Result<u64> end = s.seek(SeekFrom::End(0));
    if (end.is_err()) return end;
    if (end.value() != here.value()) {
      Result<u64> back = s.seek(SeekFrom::Start(here.value()));
      if (back.is_err()) return back;
    }
    return end;
  }
}

}  // namespace quon::std::io::seek

namespace quon::std::io {
using seek::SeekFrom;
}  // namespace quon::std::io
