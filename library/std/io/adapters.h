// Reader adapters: `Take` (at most a limit of bytes from a reader, then end of input),
// `Chain` (one reader to its end, then the next) and `Bytes` (one byte at a time, each
// read retried on interruption).
//
//   io::adapters::Take<PipeReader> head{static_cast<PipeReader&&>(r), 512};
//   read::read_to_end(head, v);   // at most 512 bytes
#pragma once

#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/read.h"

namespace quon::std::io::adapters {

template <class R>
class Take {
 public:
  Take(R inner, u64 limit) : inner_(static_cast<R&&>(inner)), limit_(limit) {}
  u64 limit() const { return limit_; }
  void set_limit(u64 limit) { limit_ = limit; }
  R& get_mut() { return inner_; }
  R into_inner() { return static_cast<R&&>(inner_); }

  Result<usize> read(Slice<u8> buf) {
    if (limit_ == 0) return Ok(usize(0));
    usize n = u64(buf.len) < limit_ ? buf.len : usize(limit_);
    Result<usize> r = read::read(inner_, Slice<u8>{buf.ptr, n});
    if (r.is_ok()) limit_ -= r.value();
    return r;
  }

 private:
  R inner_;
  u64 limit_;
};

template <class A, class B>
class Chain {
 public:
  Chain(A first, B second) : first_(static_cast<A&&>(first)), second_(static_cast<B&&>(second)), done_first_(false) {}

  Result<usize> read(Slice<u8> buf) {
    if (!done_first_) {
      Result<usize> r = read::read(first_, buf);
      // An empty destination reads 0 without the first reader having ended.
      if (r.is_err() || r.value() != 0 || buf.len == 0) return r;
      done_first_ = true;
    }
    return read::read(second_, buf);
  }

 private:
  A first_;
  B second_;
  bool done_first_;
};

template <class R>
class Bytes {
 public:
  explicit Bytes(R inner) : inner_(static_cast<R&&>(inner)) {}
  // None at end of input; otherwise the next byte or the error that stopped it.
  Option<Result<u8>> next() {
    u8 b = 0;
    for (;;) {
      Result<usize> r = read::read(inner_, Slice<u8>{&b, 1});
      if (r.is_ok()) {
        if (r.value() == 0) return None;
        return Option<Result<u8>>(Ok(b));
      }
      if (!r.err().is_interrupted()) return Option<Result<u8>>(Err(static_cast<Error&&>(r.err())));
    }
  }

 private:
  R inner_;
};

}  // namespace quon::std::io::adapters
