/*
 * Exercises owned and borrowed C strings: building them from bytes, reporting a misplaced or
 * absent NUL, converting to and from vectors, strings, boxes and raw pointers, and printing.
 * Besides the bytes, many checks look at capacities, addresses and allocator calls, because the
 * conversions are expected to reuse the existing block. Owned values are consumed by the
 * conversions, hence the rvalue casts, while borrowed views need their bytes to outlive them.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <vector>

#include "alloc/ffi/c_str.h"
#include "core/ffi/c_str.h"
#include "support/malloc_spy.h"

using namespace quon;
using alloc::ffi::c_str::CString;
using core::ffi::c_str::CStr;

namespace {

// Formats v with fn; the default width of -1 leaves the text unpadded. Passing a width shows
// whether a formatter pads its text or ignores the request.
template <class T>
std::string show(core::fmt::Result (*fn)(const void*, core::fmt::Formatter*), const T& v,
                 int width = -1) {
  quon_test::Opts o;
  o.width = width;
  return quon_test::format_with(fn, v, o);
}
template <class T>
std::string show_pretty(core::fmt::Result (*fn)(const void*, core::fmt::Formatter*), const T& v) {
  return quon_test::format_with(fn, v, quon_test::Opts{.alternate = true});
}

// Builds a vector with a chosen capacity. Zero means exactly as many slots as bytes, which gives a
// full vector; a larger value leaves spare room for the trimming test.
Vec<u8> vec_of(const std::vector<int>& b, usize capacity = 0) {
  Vec<u8> v = Vec<u8>::with_capacity(capacity ? capacity : b.size());
  for (int x : b) v.push(u8(x));
  return v;
}

std::vector<u8> bytes_of(Slice<const u8> s) { return std::vector<u8>(s.ptr, s.ptr + s.len); }
// The slice borrows from v. A temporary vector lives until the end of the full expression, so a
// result that still points into it must not be read in a later statement.
Slice<const u8> view(const std::vector<u8>& v) { return Slice<const u8>{v.data(), v.size()}; }

TEST(CStringNew, ExactBlockOrTheFirstNul) {
  {
    quon_test::MallocSpy spy;
    auto r = CString::new_("abc"_s);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(bytes_of(r.value().as_bytes_with_nul()), (std::vector<u8>{'a', 'b', 'c', 0}));
    // One block of exactly length + 1 bytes, no growth or trimming needed.
    EXPECT_EQ(spy.count(quon_test::AllocCall::Realloc), 0u);
  }
  struct Row {
    std::vector<u8> input;
    usize position;
  };
  // In the last two rows eight ordinary bytes come before the NUL, so the match lies just past the
  // first 8-byte group.
  const Row rows[] = {
      {{'a', 0, 'b'}, 1},
      {{0}, 0},
      {{'1', '2', '3', '4', '5', '6', '7', '8', 0}, 8},             // found by the word search
      {{'1', '2', '3', '4', '5', '6', '7', '8', 0, 'x', 0}, 8},     // the first one counts
  };
  for (const Row& row : rows) {
    auto r = CString::new_(view(row.input));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.err().nul_position(), row.position);
    EXPECT_EQ(bytes_of(r.err().bytes()), row.input);  // handed back unchanged
  }
  // The temporary vector dies with this statement, yet the error's bytes are printed below, so the
  // error has to hold them itself.
  auto e = CString::new_(view({'a', 0, 'b'}));
  EXPECT_EQ(show(alloc::ffi::c_str::display_nul_error, e.err()),
            "nul byte found in provided data at position: 1");
  EXPECT_EQ(show(alloc::ffi::c_str::display_nul_error, e.err(), 60),
            "nul byte found in provided data at position: 1");  // not padded
  EXPECT_EQ(show(alloc::ffi::c_str::debug_nul_error, e.err()), "NulError(1, [97, 0, 98])");
  EXPECT_EQ(show_pretty(alloc::ffi::c_str::debug_nul_error, e.err()),
            "NulError(\n    1,\n    [\n        97,\n        0,\n        98,\n    ],\n)");
}

TEST(CStringFromVecWithNul, TrimsToTheExactBlockOrReportsWhy) {
  {
    // Two bytes in a capacity of 10 leave eight spare. The vector is built before the spy starts,
    // so the shrinking call is the first one recorded.
    Vec<u8> v = vec_of({'a', 0}, 10);
    quon_test::MallocSpy spy;
    auto r = CString::from_vec_with_nul(static_cast<Vec<u8>&&>(v));
    ASSERT_TRUE(r.is_ok());
    ASSERT_EQ(spy.count(quon_test::AllocCall::Realloc), 1u);
    EXPECT_EQ(spy[0].size, 2u);  // shrunk to exactly the bytes and the NUL
    EXPECT_EQ(r.value().as_bytes_with_nul().len, 2u);
  }
  // The input does end in a NUL, but the earlier one at index 1 makes it invalid. The error keeps
  // all four bytes for the caller.
  auto interior = CString::from_vec_with_nul(vec_of({'a', 0, 'b', 0}));
  ASSERT_TRUE(interior.is_err());
  EXPECT_EQ(show(alloc::ffi::c_str::display_from_vec_with_nul_error, interior.err()),
            "data provided contains an interior nul byte at pos 1");
  EXPECT_EQ(interior.err().as_bytes().len, 4u);
  auto unterminated = CString::from_vec_with_nul(vec_of({'a', 'b'}));
  ASSERT_TRUE(unterminated.is_err());
  EXPECT_EQ(show(alloc::ffi::c_str::display_from_vec_with_nul_error, unterminated.err()),
            "data provided is not nul terminated");
}

TEST(CStringConversions, BytesStringsAndRawPointers) {
  // Full vector: the NUL needs exactly one more byte.
  CString c = CString::from_vec_unchecked(vec_of({'h', 'i'}));
  EXPECT_EQ(bytes_of(c.as_bytes_with_nul()), (std::vector<u8>{'h', 'i', 0}));
  // Dropping the terminator shortens the length but leaves the block alone: 2 bytes in a capacity
  // of 3.
  Vec<u8> b = static_cast<CString&&>(c).into_bytes();
  EXPECT_EQ(b.len(), 2u);
  EXPECT_EQ(b.capacity(), 3u);

  // The text is 3 bytes, since the accented letter takes two in UTF-8. Its block has a fourth byte
  // for the NUL, which stays as spare capacity in the String.
  CString s = static_cast<CString&&>(CString::new_("t\xC3\xA9"_s).value());
  auto ok = static_cast<CString&&>(s).into_string();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().len(), 3u);
  EXPECT_EQ(ok.value().capacity(), 4u);

  // 0xFF can never occur in UTF-8, so the valid prefix is empty. The error carries the original
  // CString, terminator included, so a failed conversion does not lose the data.
  auto bad = static_cast<CString&&>(CString::new_(view({0xFF})).value()).into_string();
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.err().utf8_error().valid_up_to, 0u);
  EXPECT_EQ(bytes_of(bad.err().as_cstring().as_bytes_with_nul()), (std::vector<u8>{0xFF, 0}));
  EXPECT_EQ(show(alloc::ffi::c_str::display_into_string_error, bad.err(), 35),
            "C string contained non-utf8 bytes  ");  // padded

  char* raw = static_cast<CString&&>(CString::new_("raw"_s).value()).into_raw();
  // Takes back the ownership that into_raw gave up. Just a pointer is passed, so the length has to
  // be found again from the terminator: 3 characters and the NUL make 4.
  CString back = CString::from_raw(raw);
  EXPECT_EQ(back.as_bytes_with_nul().len, 4u);

  // Even a default-constructed CString holds its terminator, so it can be passed on as a valid
  // empty C string.
  CString empty;
  EXPECT_EQ(bytes_of(empty.as_bytes_with_nul()), (std::vector<u8>{0}));

  CString target = static_cast<CString&&>(CString::new_("longer text"_s).value());
  // The target already holds a longer text; none of it may remain after the two new characters and
  // their NUL.
  alloc::ffi::c_str::clone_into(CStr::from_ptr("ab"), &target);
  EXPECT_EQ(bytes_of(target.as_bytes_with_nul()), (std::vector<u8>{'a', 'b', 0}));
  CString copy = alloc::ffi::c_str::to_owned(target.as_c_str());
  EXPECT_NE(copy.as_ptr(), target.as_ptr());
  EXPECT_EQ(bytes_of(copy.as_bytes_with_nul()), (std::vector<u8>{'a', 'b', 0}));
}

TEST(CStringConversions, BoxedCStrMovesTheBlockBothWays) {
  CString c = static_cast<CString&&>(CString::new_("box"_s).value());
  const char* block = c.as_ptr();
  const char *boxed_ptr, *back_ptr;
  bool boxed_text, back_text;
  std::size_t calls_while_moving, frees;
  void* freed = nullptr;
  {
    // Only the library may allocate in here: the checks come after.
    quon_test::MallocSpy spy;
    {
      alloc::boxed::Box<CStr> b = static_cast<CString&&>(c).into_boxed_c_str();
      boxed_ptr = b.as_ptr();
      // count_bytes leaves out the NUL, while comparing 4 bytes includes it, so the terminator is
      // checked too.
      boxed_text = b.as_c_str().count_bytes() == 3 && __builtin_memcmp(b.as_ptr(), "box", 4) == 0;
      CString back = alloc::ffi::c_str::into_c_string(static_cast<alloc::boxed::Box<CStr>&&>(b));
      back_ptr = back.as_ptr();
      back_text =
          back.as_bytes_with_nul().len == 4 && __builtin_memcmp(back.as_ptr(), "box", 4) == 0;
      // Read before the last box is made and before any owner is destroyed, so it covers just the
      // two conversions.
      calls_while_moving = spy.count();
      alloc::boxed::Box<CStr> again = static_cast<CString&&>(back).into_boxed_c_str();
    }
    // The inner scope has ended, destroying three owners. Two were emptied by moves, so the last
    // box is the one that frees the block.
    frees = spy.count(quon_test::AllocCall::Free);
    // The guard keeps spy[0] from being read when nothing was recorded; freed then stays null and
    // the address check fails.
    if (spy.count() > 0) freed = spy[0].ptr;
  }
  EXPECT_EQ(boxed_ptr, block);
  EXPECT_EQ(back_ptr, block);
  EXPECT_TRUE(boxed_text);
  EXPECT_TRUE(back_text);
  EXPECT_EQ(calls_while_moving, 0u);  // no copy, no resize, nothing freed while moving
  EXPECT_EQ(frees, 1u);               // dropping the box frees the block, once
  EXPECT_EQ(freed, block);
}

TEST(CStr, ViewsAndTheirErrors) {
  // A CStr borrows its bytes: the ones read after the call stay alive in named vectors.
  const std::vector<u8> a_nul{'a', 0}, a_nul_b{'a', 0, 'b'};
  auto ok = CStr::from_bytes_with_nul(view(a_nul));
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().count_bytes(), 1u);
  // The last byte is a valid terminator, so the NUL at index 1 counts as interior.
  auto interior = CStr::from_bytes_with_nul(view({'a', 0, 0}));
  ASSERT_TRUE(interior.is_err());
  EXPECT_EQ(show(core::ffi::c_str::display_from_bytes_with_nul_error, interior.err()),
            "data provided contains an interior nul byte at byte position 1");
  auto open = CStr::from_bytes_with_nul(view({'a', 'b'}));
  ASSERT_TRUE(open.is_err());
  // This text is 35 characters long and ignores the width of 40. The until-NUL error below has 36
  // and is padded to 38.
  EXPECT_EQ(show(core::ffi::c_str::display_from_bytes_with_nul_error, open.err(), 40),
            "data provided is not nul terminated");
  // The search ends at the first NUL, so the trailing 'b' is left out instead of being an error.
  auto until = CStr::from_bytes_until_nul(view(a_nul_b));
  ASSERT_TRUE(until.is_ok());
  EXPECT_EQ(bytes_of(until.value().to_bytes_with_nul()), (std::vector<u8>{'a', 0}));
  auto none = CStr::from_bytes_until_nul(view({'a', 'b'}));
  ASSERT_TRUE(none.is_err());
  EXPECT_EQ(show(core::ffi::c_str::display_from_bytes_until_nul_error, none.err(), 38),
            "data provided does not contain a nul  ");
  // A long text: the NUL is found by the vector search.
  std::vector<u8> long_text(100, 'x');
  long_text[70] = 0;
  auto far = CStr::from_bytes_with_nul(view(long_text));
  ASSERT_TRUE(far.is_err());
  // Index 70 is not the last of the 100 bytes, so this is reported as an interior NUL, not as a
  // missing terminator.
  EXPECT_EQ(far.err().position, 70u);

  CStr bad = CStr::from_ptr("a\xFF");
  EXPECT_EQ(bad.to_str().err().valid_up_to, 1u);
  // The invalid byte is replaced by U+FFFD, three bytes in UTF-8. The text therefore changes and
  // needs its own buffer, whereas valid input is borrowed as it is.
  alloc::borrow::CowStr lossy = alloc::ffi::c_str::to_string_lossy(bad);
  EXPECT_TRUE(lossy.is_owned());
  EXPECT_EQ(std::string(lossy.as_str().ptr, lossy.as_str().len), "a\xEF\xBF\xBD");
  EXPECT_TRUE(alloc::ffi::c_str::to_string_lossy(CStr::from_ptr("ok")).is_borrowed());

  // The debug form writes bytes outside printable ASCII as \x escapes and puts a backslash before
  // the quote. The owned copy must print the same.
  CStr d = CStr::from_ptr("a\x7f\xff\"");
  EXPECT_EQ(show(core::ffi::c_str::debug_c_str, d), "\"a\\x7f\\xff\\\"\"");
  CString owned = alloc::ffi::c_str::to_owned(d);
  EXPECT_EQ(show(alloc::ffi::c_str::debug_c_string, owned), "\"a\\x7f\\xff\\\"\"");
}

}  // namespace
