// The C-string checks: `CStr::from_bytes_with_nul`, `CStr::from_bytes_until_nul`,
// `CString::new_` and `CString::from_vec_with_nul`, against a direct scan for the first
// NUL of the bytes.
//
// Expected, with p the first NUL (if any) of n bytes:
// - from_bytes_with_nul: Ok when p = n - 1 (the view is the bytes themselves), else
//   InteriorNul at p, or NotNulTerminated when there is none; from_vec_with_nul the same,
//   handing the vector back unchanged on failure;
// - from_bytes_until_nul: the first p + 1 bytes, in place; an error when there is no NUL;
// - new_: a copy of the bytes with one NUL after them, or the NUL's position and the bytes
//   back when there is one.
// Input: the bytes, as they are, in an allocation of exactly their length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alloc/ffi/c_str.h"
#include "core/ffi/c_str.h"
#include "support/fuzz_input.h"

using namespace quon;
using quon::alloc::ffi::c_str::CString;
using quon::core::ffi::c_str::CStr;
using quon::core::ffi::c_str::FromBytesWithNulError;

namespace {

[[noreturn]] void fail(const char* what, const u8* t, usize n) {
  ::std::fprintf(stderr, "c_str: %s; input of %zu bytes:", what, n);
  for (usize i = 0; i < n && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(t[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

bool same(Slice<const u8> s, const u8* p, usize n) {
  return s.len == n && (n == 0 || ::std::memcmp(s.ptr, p, n) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  u8* t = new u8[size];
  if (size != 0) ::std::memcpy(t, data, size);
  const usize n = size;
  const Slice<const u8> bytes{t, n};

  usize p = 0;
  while (p < n && t[p] != 0) ++p;
  const bool has_nul = p < n;

  // from_bytes_with_nul
  {
    auto r = CStr::from_bytes_with_nul(bytes);
    if (has_nul && p == n - 1) {
      if (r.is_err()) fail("from_bytes_with_nul refused a C string", t, n);
      CStr c = r.value();
      if (c.to_bytes_with_nul().ptr != t || c.to_bytes_with_nul().len != n || c.count_bytes() != p)
        fail("from_bytes_with_nul gave another view", t, n);
    } else {
      if (r.is_ok()) fail("from_bytes_with_nul accepted a non-C string", t, n);
      const FromBytesWithNulError e = r.err();
      if (has_nul && (e.kind != FromBytesWithNulError::Kind::InteriorNul || e.position != p))
        fail("from_bytes_with_nul missed the interior NUL", t, n);
      if (!has_nul && e.kind != FromBytesWithNulError::Kind::NotNulTerminated)
        fail("from_bytes_with_nul gave the wrong kind for no NUL", t, n);
    }
  }

  // from_bytes_until_nul
  {
    auto r = CStr::from_bytes_until_nul(bytes);
    if (r.is_ok() != has_nul) fail("from_bytes_until_nul disagrees on the NUL", t, n);
    if (has_nul) {
      Slice<const u8> w = r.value().to_bytes_with_nul();
      if (w.ptr != t || w.len != p + 1) fail("from_bytes_until_nul cut elsewhere", t, n);
    }
  }

  // CString::new_
  {
    auto r = CString::new_(bytes);
    if (r.is_ok() == has_nul) fail("new_ disagrees on the NUL", t, n);
    if (r.is_ok()) {
      Slice<const u8> w = r.value().as_bytes_with_nul();
      if (!same(r.value().as_bytes(), t, n) || w.len != n + 1 || w.ptr[n] != 0)
        fail("new_ copied something else", t, n);
      if (r.value().as_c_str().count_bytes() != n) fail("new_ gave a C string of another length", t, n);
    } else {
      if (r.err().nul_position() != p) fail("new_ reported another NUL", t, n);
      if (!same(r.err().bytes(), t, n)) fail("new_ handed back other bytes", t, n);
    }
  }

  // CString::from_vec_with_nul
  {
    Vec<u8> v = Vec<u8>::with_capacity(n);
    v.extend_from_slice(bytes);
    auto r = CString::from_vec_with_nul(static_cast<Vec<u8>&&>(v));
    if (has_nul && p == n - 1) {
      if (r.is_err()) fail("from_vec_with_nul refused a C string", t, n);
      if (!same(r.value().as_bytes_with_nul(), t, n)) fail("from_vec_with_nul changed the bytes", t, n);
    } else {
      if (r.is_ok()) fail("from_vec_with_nul accepted a non-C string", t, n);
      using Kind = alloc::ffi::c_str::FromVecWithNulError::Kind;
      const auto& e = r.err();
      if (has_nul && (e.kind() != Kind::InteriorNul || e.position() != p))
        fail("from_vec_with_nul missed the interior NUL", t, n);
      if (!has_nul && e.kind() != Kind::NotNulTerminated)
        fail("from_vec_with_nul gave the wrong kind for no NUL", t, n);
      if (!same(e.as_bytes(), t, n)) fail("from_vec_with_nul handed back other bytes", t, n);
    }
  }
  delete[] t;
  return 0;
}
