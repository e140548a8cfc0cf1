// The provided write operations over the scripted writer: write_all, write_all_vectored,
// write_fmt and its adapter, and writers that break their contract.
#include "std/io/write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "std/io/error/const_error.h"
#include "support/panic_capture.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::Slice;
using quon::u8;
using quon::usize;
namespace io = quon::std::io;
namespace write = quon::std::io::write;
using quon::std::io::write::IoSlice;
using Calls = ::std::vector<::std::string>;

// A view without the terminator; it owns nothing, so the text must outlive it.
Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), __builtin_strlen(s)}; }

struct WriteAllCase {
  const char* name;
  ::std::vector<Step> script;
  // The whole buffer offered at each call, including what was not taken.
  Calls calls;
  ::std::string received;
  const io::SimpleMessage* fixed = nullptr;
  int error = 0;
};

// In the first row 2 bytes are taken, then 1, and once the script runs out the writer takes the
// remaining "def". An interrupted call moves nothing, so the same buffer is offered again. A
// return of 0 becomes an error, since repeating it could loop for ever.
TEST(WriteAll, Cases) {
  const WriteAllCase cases[] = {
      {"partial accepts continue", {accept(2), accept(1)}, {"abcdef", "cdef", "def"}, "abcdef"},
      {"interruptions are retried", {interrupted(), accept(3)}, {"abcdef", "abcdef", "def"}, "abcdef"},
      {"0 is write zero", {accept(2), zero()}, {"abcdef", "cdef"}, "ab", &io::error::const_error::WRITE_ALL_EOF},
      {"an error stops it", {accept(1), os_error(EPIPE)}, {"abcdef", "bcdef"}, "a", nullptr, EPIPE},
  };
  for (const WriteAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWriter w{c.script};
    io::Result<quon::Unit> r = write::write_all(w, bytes("abcdef"));
    EXPECT_EQ(w.calls, c.calls);
    EXPECT_EQ(w.received, c.received);
    if (c.fixed == nullptr && c.error == 0) {
      EXPECT_TRUE(r.is_ok());
    } else if (c.fixed != nullptr) {
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(r.err().simple_message(), c.fixed);
      EXPECT_EQ(r.err().kind(), io::ErrorKind::WriteZero);
    } else {
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(*r.err().raw_os_error(), c.error);
    }
  }
}

TEST(WriteAll, AWriterClaimingMoreThanItWasGivenPanics) {
  quon::test::PanicCapture cap;
  // The claim is 3 over the 3 given, hence 6; believing it would move the rest of the slice past
  // its end.
  ScriptedWriter w{{overreport(3)}};
  EXPECT_EQ(cap.caught_text([&] { (void)write::write_all(w, bytes("abc")); }),
            "a writer reported 6 bytes written of 3 given");
}

TEST(WriteAllVectored, OnlyEmptySlicesMakeNoCall) {
  // The scripted EIO would surface if the writer were called at all.
  ScriptedWriter w{{os_error(EIO)}};
  IoSlice parts[3] = {IoSlice::of(bytes("")), IoSlice::of(bytes("")), IoSlice::of(bytes(""))};
  EXPECT_TRUE(write::write_all_vectored(w, Slice<IoSlice>{parts, 3}).is_ok());
  EXPECT_TRUE(w.calls.empty());
}

TEST(WriteAllVectored, ShortWritesAdvanceAcrossSlices) {
  // Without a vectored write of its own the writer gets the first non-empty slice.
  ScriptedWriter w{{accept(1), accept(4), interrupted()}};
  IoSlice parts[4] = {IoSlice::of(bytes("")), IoSlice::of(bytes("ab")), IoSlice::of(bytes("cde")),
                      IoSlice::of(bytes("f"))};
  ASSERT_TRUE(write::write_all_vectored(w, Slice<IoSlice>{parts, 4}).is_ok());
  // After "a", only "b" is offered, so accept(4) takes that one byte and the advance moves on to
  // "cde". The interruption leaves the position alone, so "cde" is offered twice.
  EXPECT_EQ(w.calls, (Calls{"ab", "b", "cde", "cde", "f"}));
  EXPECT_EQ(w.received, "abcdef");
}

TEST(WriteAllVectored, AdvancingPastTheSlicesPanics) {
  quon::test::PanicCapture cap;
  IoSlice parts[2] = {IoSlice::of(bytes("ab")), IoSlice::of(bytes("c"))};
  Slice<IoSlice> view{parts, 2};
  // The slices hold 3 bytes together, so 4 is one too many; the single slice below holds 2 and is
  // asked for 3.
  EXPECT_EQ(cap.caught_text([&] { quon::std::sys::io::io_slice::iovec::advance_slices(view, 4); }),
            "advancing io slices beyond their length");
  EXPECT_EQ(cap.caught_text([&] { parts[0].advance(3); }), "advancing IoSlice beyond its length");
}

// Fails without writing, so the writer has no error to explain it.
quon::core::fmt::Result failing_display(const void*, quon::core::fmt::Formatter*) {
  return quon::core::fmt::Result::Err;
}

TEST(WriteFmt, FormatsThroughWriteAllAndReportsTheWritersError) {
  using quon::core::fmt::format_args::arg;
  using quon::core::fmt::format_args::Args;
  usize n = 42;
  {
    // A short first write must be continued within the piece.
    ScriptedWriter w{{accept(1)}};
    Args<"n = {}!"> m{arg(&n, quon::core::fmt::num::display_usize)};
    ASSERT_TRUE(write::write_fmt(w, m.get()).is_ok());
    EXPECT_EQ(w.received, "n = 42!");
  }
  {
    // The first I/O error is what the caller gets, not a formatting error.
    ScriptedWriter w{{accept(2), os_error(ENOSPC)}};
    // Two bytes go through and the next write fails. A formatting result carries no I/O error, so
    // the adapter has to keep it for the caller.
    Args<"n = {}!"> m{arg(&n, quon::core::fmt::num::display_usize)};
    io::Result<quon::Unit> r = write::write_fmt(w, m.get());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(*r.err().raw_os_error(), ENOSPC);
    EXPECT_EQ(w.received, "n ");
  }
  {
    quon::test::PanicCapture cap;
    // With an empty script the writer accepts everything, so the failure can only come from the
    // argument.
    ScriptedWriter w;
    Args<"x{}"> m{arg(&n, failing_display)};
    EXPECT_EQ(cap.caught_text([&] { (void)write::write_fmt(w, m.get()); }),
              "a formatting trait implementation returned an error when the underlying stream did not");
  }
}

TEST(VecWriter, AppendsEverything) {
  quon::Vec<u8> v;
  ASSERT_TRUE(write::write_all(v, bytes("ab")).is_ok());
  IoSlice parts[2] = {IoSlice::of(bytes("cd")), IoSlice::of(bytes("e"))};
  io::Result<usize> n = write::write_vectored(v, Slice<IoSlice>{parts, 2});
  ASSERT_TRUE(n.is_ok());
  // One call takes both slices, 2 + 1 bytes; the "ab" written before is not counted.
  EXPECT_EQ(n.value(), 3u);
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()), "abcde");
}

}  // namespace
