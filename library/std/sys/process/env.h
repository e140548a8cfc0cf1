// The environment changes of a command: variables set or removed over the parent's
// environment, or over an empty one when `clear` is set.
//
// `vars` is kept sorted by key bytes, so iteration and the child's environment block come
// out in key order. A value means "set to it", none means "remove it"; after `clear` a
// removal simply deletes the entry, since there is nothing to remove it from. `saw_path`
// remembers that the exact key "PATH" was ever set or removed: the spawning code must then
// search the new value itself instead of letting the child inherit the parent's search.
//
//   CommandEnv env;
//   env.set(bytes_of("LANG"), bytes_of("C"));   env.remove(bytes_of("HOME"));
//   bool new_path = env.have_changed_path();
#pragma once

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::sys::process::env {

using ::quon::alloc::vec::Vec;

struct EnvVar {
  Vec<u8> key;            // EnvKey: the key's bytes
  Option<Vec<u8>> value;  // none: removed
};

class QUON_EXPORT CommandEnv {
 public:
  CommandEnv() = default;
  CommandEnv(CommandEnv&&) = default;
  CommandEnv& operator=(CommandEnv&&) = default;

  void set(Slice<const u8> key, Slice<const u8> value);
  void remove(Slice<const u8> key);
  // Starts from an empty environment; every change made so far is dropped.
  void clear();

  bool does_clear() const { return clear_; }
  bool is_unchanged() const { return !clear_ && vars_.is_empty(); }
  bool have_changed_path() const { return saw_path_ || clear_; }
  Slice<const EnvVar> vars() const { return vars_.as_slice(); }

 private:
  Vec<EnvVar> vars_;
  bool clear_ = false;
  bool saw_path_ = false;
};

// Debug: "CommandEnv { clear: false, vars: {\"A\": Some(\"1\"), \"B\": None} }".
core::fmt::Result debug_command_env(const void* env /* CommandEnv* */, core::fmt::Formatter* f);
// Debug of one key or value: the platform string's lossy Debug.
core::fmt::Result debug_env_bytes(const void* bytes /* Vec<u8>* */, core::fmt::Formatter* f);

// Byte-wise ordering of keys: negative, zero or positive.
int compare_keys(Slice<const u8> a, Slice<const u8> b);

}  // namespace quon::std::sys::process::env
