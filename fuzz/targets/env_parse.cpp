// The environment-entry split and the search-path split and join, against plain models.
//
// Input: bytes taken as one environment entry and as one search-path value. Expected:
// - an entry is kept exactly when some '=' follows its first byte; the key is everything
//   before the first such '=' and the value everything after it, both views into the entry;
// - splitting at ':' yields one more piece than there are separators, each the bytes
//   between them, and joining the pieces gives the input back; joining refuses any list
//   in which a piece holds a ':'.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "std/env.h"
#include "std/sys/env/unix.h"

using namespace quon;
using quon::std::ffi::os_str::OsStr;

namespace {

[[noreturn]] void fail(const char* what, const u8* data, usize size) {
  ::std::fprintf(stderr, "env_parse: %s; input of %zu bytes:", what, size);
  for (usize i = 0; i < size && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(data[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  Slice<const u8> entry{data, size};
  Slice<const u8> key{}, value{};
  bool kept = quon::std::sys::env::unix::split_entry(entry, &key, &value);
  usize eq = 0;
  bool has = false;
  for (usize i = 1; i < size && !has; ++i) {
    if (data[i] == '=') {
      eq = i;
      has = true;
    }
  }
  if (kept != has) fail("entry kept or skipped wrongly", data, size);
  if (kept && (key.ptr != data || key.len != eq || value.ptr != data + eq + 1 ||
               value.len != size - eq - 1)) {
    fail("entry split at the wrong place", data, size);
  }

  ::std::vector<::std::string> model{""};
  for (usize i = 0; i < size; ++i) {
    if (data[i] == ':') model.emplace_back();
    else model.back().push_back(char(data[i]));
  }
  quon::std::env::SplitPaths it = quon::std::env::split_paths(OsStr::from_bytes(entry));
  ::std::vector<::std::string> got;
  ::std::vector<OsStr> views;
  for (auto p = it.next(); p; p = it.next()) {
    got.emplace_back(reinterpret_cast<const char*>(p->as_bytes().ptr), p->as_bytes().len);
  }
  if (got != model) fail("split pieces differ from the model", data, size);
  for (const ::std::string& s : got) {
    views.push_back(OsStr::from_bytes(Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}));
  }
  auto joined = quon::std::env::join_paths(views);
  if (!joined.is_ok()) fail("joining split pieces failed", data, size);
  Slice<const u8> back = joined.value().as_os_str().as_bytes();
  if (back.len != size || (size != 0 && ::std::memcmp(back.ptr, data, size) != 0)) {
    fail("join of the pieces is not the input", data, size);
  }
  if (size != 0 && ::std::memchr(data, ':', size) != nullptr) {
    OsStr whole[] = {OsStr::from_bytes(entry)};
    if (quon::std::env::join_paths(whole).is_ok()) fail("joined a piece holding ':'", data, size);
  }
  return 0;
}
