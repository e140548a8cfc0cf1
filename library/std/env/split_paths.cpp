// The search-path split and the join error's texts, apart from the rest of the
// environment module: they read nothing of the process.
#include "core/fmt/builders.h"
#include "std/env.h"

namespace quon::std::env {

using core::fmt::Formatter;

namespace {

OsString copy_bytes(Slice<const u8> b) {
  Vec<u8> v = Vec<u8>::with_capacity(b.len);
  v.extend_from_slice(b);
  return OsString(::std::move(v));
}

}  // namespace

Option<PathBuf> SplitPaths::next() {
  if (done_) return None;
  const void* sep = rest_.len != 0 ? __builtin_memchr(rest_.ptr, ':', rest_.len) : nullptr;
  Slice<const u8> piece = rest_;
  if (sep == nullptr) {
    done_ = true;
  } else {
    usize at = usize(static_cast<const u8*>(sep) - rest_.ptr);
    piece = rest_.sub(0, at);
    rest_ = rest_.sub(at + 1, rest_.len);
  }
  return PathBuf(copy_bytes(piece));
}

core::fmt::Result debug_split_paths(const void*, Formatter* f) {
  return f->debug_struct("SplitPaths"_s).finish_non_exhaustive();
}

core::fmt::Result display_join_paths_error(const void*, Formatter* f) {
  return f->write_str("path segment contains separator `:`"_s);
}

namespace {
// The OS layer's error inside: a unit struct.
core::fmt::Result debug_inner_join_error(const void*, Formatter* f) {
  return f->write_str("JoinPathsError"_s);
}
}  // namespace

core::fmt::Result debug_join_paths_error(const void* e, Formatter* f) {
  return f->debug_struct_field1_finish("JoinPathsError"_s, "inner"_s,
                                       core::fmt::debug_ref<debug_inner_join_error>(
                                           static_cast<const JoinPathsError*>(e)));
}

}  // namespace quon::std::env
