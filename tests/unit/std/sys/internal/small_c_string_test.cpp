// Names reach the operation NUL-terminated; a NUL inside is the fixed error and the
// operation never runs; names below 384 bytes stay on the stack.
#include "std/sys/internal/small_c_string.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "std/io/error/const_error.h"
#include "support/malloc_spy.h"

namespace {

using namespace quon;
using quon::std::sys::internal::small_c_string::run_with_cstr;

Slice<const u8> bytes_of(const ::std::string& s) {
  return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()};
}

TEST(SmallCString, BothLengthClassesReachTheCallTerminated) {
  for (usize len : {0u, 1u, 383u, 384u, 5000u}) {
    ::std::string name(len, 'a');
    quon_test::MallocSpy spy;
    int calls = 0;
    auto r = run_with_cstr(bytes_of(name), [&](const char* c) -> quon::std::io::Result<usize> {
      ++calls;
      // A real call with the name: the kernel sees exactly the bytes given.
      (void)::access(c, F_OK);
      return Ok(usize(__builtin_strlen(c)));
    });
    ASSERT_TRUE(r.is_ok()) << len;
    EXPECT_EQ(r.value(), len);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(spy.count() != 0, len >= 384) << len;
  }
}

TEST(SmallCString, NulAnywhereIsTheFixedErrorWithoutTheCall) {
  for (usize len : {1u, 383u, 384u, 1000u}) {
    for (usize at : {usize(0), len / 2, len - 1}) {
      ::std::string name(len, 'a');
      name[at] = '\0';
      int calls = 0;
      auto r = run_with_cstr(bytes_of(name), [&](const char*) -> quon::std::io::Result<Unit> {
        ++calls;
        return Ok();
      });
      ASSERT_TRUE(r.is_err()) << len << " " << at;
      EXPECT_EQ(r.err().simple_message(), &quon::std::io::error::const_error::NUL_IN_NAME);
      EXPECT_EQ(r.err().kind(), quon::std::io::ErrorKind::InvalidInput);
      EXPECT_EQ(calls, 0);
    }
  }
}

}  // namespace
