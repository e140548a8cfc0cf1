#include "std/sys/process/env.h"

#include <cstring>
#include <utility>

#include "core/fmt/builders.h"
#include "core/str/lossy.h"

namespace quon::std::sys::process::env {

namespace {

Vec<u8> copy(Slice<const u8> b) {
  Vec<u8> v = Vec<u8>::with_capacity(b.len);
  v.extend_from_slice(b);
  return v;
}

core::fmt::Result debug_value(const void* v, core::fmt::Formatter* f) {
  const Option<Vec<u8>>& value = *static_cast<const Option<Vec<u8>>*>(v);
  if (value.is_none()) return f->write_str("None"_s);
  return f->debug_tuple_field1_finish("Some"_s, core::fmt::debug_ref<debug_env_bytes>(&*value));
}

core::fmt::Result debug_vars(const void* v, core::fmt::Formatter* f) {
  Slice<const EnvVar> vars = *static_cast<const Slice<const EnvVar>*>(v);
  core::fmt::DebugMap m = f->debug_map();
  for (usize i = 0; i < vars.len; ++i)
    m.entry(core::fmt::debug_ref<debug_env_bytes>(&vars.ptr[i].key),
            core::fmt::debug_ref<debug_value>(&vars.ptr[i].value));
  return m.finish();
}

}  // namespace

int compare_keys(Slice<const u8> a, Slice<const u8> b) {
  usize n = a.len < b.len ? a.len : b.len;
  int c = n == 0 ? 0 : ::memcmp(a.ptr, b.ptr, n);
  if (c != 0) return c;
  return a.len < b.len ? -1 : (a.len > b.len ? 1 : 0);
}

namespace {

// The index of `key` in the sorted `vars`, or where it would go, with `*found` telling which.
usize find(const Vec<EnvVar>& vars_, Slice<const u8> key, bool* found) {
  usize lo = 0, hi = vars_.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    int c = compare_keys(vars_[mid].key.as_slice(), key);
    if (c == 0) {
      *found = true;
      return mid;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  *found = false;
  return lo;
}

bool is_path(Slice<const u8> key) { return key.len == 4 && ::memcmp(key.ptr, "PATH", 4) == 0; }

}  // namespace

void CommandEnv::set(Slice<const u8> key, Slice<const u8> value) {
  if (is_path(key)) saw_path_ = true;
  bool found;
  usize at = find(vars_, key, &found);
  if (found) {
    vars_[at].value = Option<Vec<u8>>(copy(value));
    return;
  }
  // Insert at `at`: append, then rotate the new entry into place.
  vars_.push(EnvVar{copy(key), Option<Vec<u8>>(copy(value))});
  for (usize i = vars_.len() - 1; i > at; --i) ::std::swap(vars_[i], vars_[i - 1]);
}

void CommandEnv::remove(Slice<const u8> key) {
  if (is_path(key)) saw_path_ = true;
  bool found;
  usize at = find(vars_, key, &found);
  if (clear_) {
    if (!found) return;
    for (usize i = at; i + 1 < vars_.len(); ++i) ::std::swap(vars_[i], vars_[i + 1]);
    vars_.pop();
    return;
  }
  if (found) {
    vars_[at].value = None;
    return;
  }
  vars_.push(EnvVar{copy(key), None});
  for (usize i = vars_.len() - 1; i > at; --i) ::std::swap(vars_[i], vars_[i - 1]);
}

void CommandEnv::clear() {
  clear_ = true;
  vars_.clear();
}

core::fmt::Result debug_env_bytes(const void* bytes, core::fmt::Formatter* f) {
  const Vec<u8>& v = *static_cast<const Vec<u8>*>(bytes);
  core::str::lossy::Debug d{v.as_slice()};
  return core::str::lossy::debug_lossy(&d, f);
}

core::fmt::Result debug_command_env(const void* env, core::fmt::Formatter* f) {
  const CommandEnv& e = *static_cast<const CommandEnv*>(env);
  bool clear = e.does_clear();
  Slice<const EnvVar> vars = e.vars();
  return f->debug_struct_field2_finish("CommandEnv"_s, "clear"_s, core::fmt::debug_ref<core::fmt::debug_bool>(&clear),
                                       "vars"_s, core::fmt::debug_ref<debug_vars>(&vars));
}

}  // namespace quon::std::sys::process::env
