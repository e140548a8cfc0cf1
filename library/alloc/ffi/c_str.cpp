/*
 * Moves C strings between vectors, raw pointers, boxes and `String`, mostly by handing over one
 * heap block instead of copying it. The checked constructors look for the first NUL and then pass
 * the vector to the unchecked ones, which append the terminator where needed and trim the block.
 * Trimming matters because `len_` is the only size kept: it serves as the block size when freeing
 * and as the capacity when the block becomes a vector again. The consuming conversions null
 * `ptr_`, which leaves the destructor nothing to free.
 */
#include "alloc/ffi/c_str.h"

#include "alloc/alloc.h"
#include "alloc/raw_vec.h"
#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/slice/memchr.h"
#include "core/str/converts.h"
#include "core/str/validations.h"

namespace quon::alloc::ffi::c_str {

namespace {

Option<usize> find_nul(Slice<const u8> bytes) { return core::slice::memchr::memchr(0, bytes); }

}  // namespace

CString::CString() : ptr_(static_cast<u8*>(__quon_alloc(1, 1))), len_(1) {
  if (ptr_ == nullptr) alloc::handle_alloc_error(Layout{1, 1});
  ptr_[0] = 0;
}

CString::~CString() { release(); }

// A null `ptr_` marks a C string whose block was moved elsewhere, so nothing is written or freed
// for it.
void CString::release() {
  if (ptr_ != nullptr) {
    ptr_[0] = 0;  // a C string left behind by a dangling pointer reads as empty
    __quon_dealloc(ptr_, len_, 1);
  }
  ptr_ = nullptr;
}

core::result::Result<CString, NulError> CString::new_(Slice<const u8> bytes) {
  usize cap;
  // Counts the terminator in advance, so 8 input bytes ask for capacity 9 and appending the NUL
  // needs no second allocation. A length of the largest `usize` would wrap to 0 and panics here
  // instead.
  if (__builtin_add_overflow(bytes.len, usize(1), &cap)) raw_vec::capacity_overflow();
  Vec<u8> v = Vec<u8>::with_capacity(cap);
  v.extend_from_slice(bytes);
  // The search runs over the copy, so on failure that same vector can be moved into the error.
  Option<usize> nul = find_nul(v.as_slice());
  if (nul.is_some()) return Err(NulError(*nul, ::std::move(v)));
  return Ok(_from_vec_unchecked(::std::move(v)));
}

core::result::Result<CString, FromVecWithNulError> CString::from_vec_with_nul(Vec<u8> v) {
  Option<usize> nul = find_nul(v.as_slice());
  if (nul.is_none())
    return Err(FromVecWithNulError(FromVecWithNulError::Kind::NotNulTerminated, 0, ::std::move(v)));
  // The first NUL must also be the last byte. "ab" plus NUL has it at 2 and length 3, which
  // passes; "a", NUL, "b", NUL has it at 1 and length 4, so position 1 is reported as interior.
  if (*nul + 1 != v.len())
    return Err(FromVecWithNulError(FromVecWithNulError::Kind::InteriorNul, *nul, ::std::move(v)));
  return Ok(from_vec_with_nul_unchecked(::std::move(v)));
}

CString CString::_from_vec_unchecked(Vec<u8> v) {
  // Only a full vector lacks a slot for the NUL, and it grows by exactly one because the block is
  // trimmed right afterwards.
  if (v.capacity() == v.len()) v.reserve_exact(1);
  v.as_mut_ptr()[v.len()] = 0;
  v.set_len(v.len() + 1);
  return from_vec_with_nul_unchecked(::std::move(v));
}

CString CString::from_vec_with_nul_unchecked(Vec<u8> v) {
  // Must come before the vector is taken apart: `cap` is dropped below, and the block is later
  // freed with `len` as its size.
  v.shrink_to_fit();
  usize len, cap;
  u8* p = v.into_raw_parts(&len, &cap);
  return CString(p, len);
}

CString CString::from_raw(char* p) {
  // The scan has to arrive at the original block size, since the result is freed with it: "abc"
  // stops at n = 3 and gives 4. If a NUL was written earlier in the text while the pointer was
  // out, the size would come out too small.
  usize n = 0;
  while (p[n] != 0) ++n;
  return CString(reinterpret_cast<u8*>(p), n + 1);
}

char* CString::into_raw() && {
  char* p = reinterpret_cast<char*>(ptr_);
  ptr_ = nullptr;
  return p;
}

boxed::Box<CStr> CString::into_boxed_c_str() && {
  boxed::Box<CStr> b(ptr_, len_);
  // The box now owns the block; without this both destructors would free it.
  ptr_ = nullptr;
  return b;
}

CString into_c_string(boxed::Box<CStr> b) {
  CString c(b.ptr_, b.len_);
  b.ptr_ = nullptr;
  return c;
}

Vec<u8> CString::into_bytes() && {
  Vec<u8> v = ::std::move(*this).into_bytes_with_nul();
  // Drops the NUL from the length only. Its byte stays as spare capacity, which `into_string`
  // relies on when it has to restore the C string.
  v.set_len(v.len() - 1);
  return v;
}

Vec<u8> CString::into_bytes_with_nul() && {
  // `len_` is passed as both length and capacity, which holds because the block has no spare room.
  Vec<u8> v = Vec<u8>::from_raw_parts(ptr_, len_, len_);
  ptr_ = nullptr;
  return v;
}

core::result::Result<string::String, IntoStringError> CString::into_string() && {
  Vec<u8> bytes = ::std::move(*this).into_bytes();
  auto r = core::str::validations::run_utf8_validation(bytes.as_ptr(), bytes.len());
  // The spare byte left by `into_bytes` takes the NUL again, so the caller gets the C string back
  // in its original block.
  if (r.is_err())
    return Err(IntoStringError(_from_vec_unchecked(::std::move(bytes)), r.err()));
  return Ok(string::String::from_utf8_unchecked(::std::move(bytes)));
}

CString to_owned(CStr s) {
  Vec<u8> v = Vec<u8>::with_capacity(s.to_bytes_with_nul().len);
  v.extend_from_slice(s.to_bytes_with_nul());
  return CString::from_vec_with_nul_unchecked(::std::move(v));
}

void clone_into(CStr s, CString* target) {
  // Takes the target's block out so its capacity can be reused; until the assignment below, the
  // target owns nothing.
  Vec<u8> v = ::std::move(*target).into_bytes_with_nul();
  v.clear();
  v.extend_from_slice(s.to_bytes_with_nul());
  *target = CString::from_vec_with_nul_unchecked(::std::move(v));
}

borrow::CowStr to_string_lossy(CStr s) { return string::String::from_utf8_lossy(s.to_bytes()); }

core::fmt::Result display_nul_error(const void* e, core::fmt::Formatter* f) {
  usize pos = static_cast<const NulError*>(e)->nul_position();
  core::fmt::format_args::Args<"nul byte found in provided data at position: {}"> m{
      core::fmt::format_args::arg(&pos, core::fmt::num::display_usize)};
  return f->write_fmt(m.get());
}

core::fmt::Result debug_nul_error(const void* e, core::fmt::Formatter* f) {
  const NulError* err = static_cast<const NulError*>(e);
  usize pos = err->nul_position();
  Slice<const u8> bytes = err->bytes();
  return f->debug_tuple_field2_finish("NulError"_s,
                                      core::fmt::debug_ref<core::fmt::num::debug_usize>(&pos),
                                      core::fmt::debug_ref<core::fmt::debug_u8_slice>(&bytes));
}

core::fmt::Result display_from_vec_with_nul_error(const void* e, core::fmt::Formatter* f) {
  const FromVecWithNulError* err = static_cast<const FromVecWithNulError*>(e);
  // This kind carries a placeholder position of 0, so the position is read only for the interior
  // case.
  if (err->kind() == FromVecWithNulError::Kind::NotNulTerminated)
    return f->write_str("data provided is not nul terminated"_s);
  usize pos = err->position();
  core::fmt::format_args::Args<"data provided contains an interior nul byte at pos {}"> m{
      core::fmt::format_args::arg(&pos, core::fmt::num::display_usize)};
  return f->write_fmt(m.get());
}

core::fmt::Result display_into_string_error(const void*, core::fmt::Formatter* f) {
  return f->pad("C string contained non-utf8 bytes"_s);
}

core::fmt::Result debug_c_string(const void* c, core::fmt::Formatter* f) {
  CStr s = static_cast<const CString*>(c)->as_c_str();
  return core::ffi::c_str::debug_c_str(&s, f);
}

}  // namespace quon::alloc::ffi::c_str
