// The provided write operations over the scripted writer: write_all, write_all_vectored,
// write_fmt and its adapter, and writers that break their contract.
#include "std/io/write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "std/io/error/const_error.h"
#include "std/io/util.h"
#include "support/huge_slices.h"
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

// The view borrows the text and leaves out its terminating NUL. It stops at the first NUL, so data
// with zero bytes inside can't be passed this way.
Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), __builtin_strlen(s)}; }

// One scripted run of write_all. With fixed and error both unset the run must succeed; otherwise
// one of them names the failure, and fixed is looked at first.
struct WriteAllCase {
  const char* name;
  ::std::vector<Step> script;
  // What the writer was offered at each call. A retry shows as a repeated entry, a partial accept
  // as a shorter tail.
  Calls calls;
  ::std::string received;
  // Compared by address, so write_all must return this very constant and not another message with
  // equal text.
  const io::SimpleMessage* fixed = nullptr;
  int error = 0;
};

TEST(WriteAll, Cases) {
  // In the first row accept(2) takes "ab" and leaves "cdef", accept(1) takes "c" and leaves "def",
  // and with the script used up the writer takes the rest. The failing rows keep what was accepted
  // before the failure, so received is then a prefix of the input.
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
  // The 3 is the excess over what was offered: 3 bytes given plus 3 make the 6 in the message.
  // Advancing by such a count would run past the end of the buffer.
  ScriptedWriter w{{overreport(3)}};
  EXPECT_EQ(cap.caught_text([&] { (void)write::write_all(w, bytes("abc")); }),
            "a writer reported 6 bytes written of 3 given");
}

TEST(WriteAllVectored, OnlyEmptySlicesMakeNoCall) {
  // The script would answer a first call with EIO, so success here already means that the writer
  // was not asked.
  ScriptedWriter w{{os_error(EIO)}};
  IoSlice parts[3] = {IoSlice::of(bytes("")), IoSlice::of(bytes("")), IoSlice::of(bytes(""))};
  EXPECT_TRUE(write::write_all_vectored(w, Slice<IoSlice>{parts, 3}).is_ok());
  EXPECT_TRUE(w.calls.empty());
}

TEST(WriteAllVectored, ShortWritesAdvanceAcrossSlices) {
  // Without a vectored write of its own the writer gets the first non-empty slice.
  ScriptedWriter w{{accept(1), accept(4), interrupted()}};
  // accept(1) takes "a" of "ab". accept(4) is then offered only "b" and takes that 1 byte, the
  // interruption makes "cde" appear twice, and "f" follows once the script has run out.
  IoSlice parts[4] = {IoSlice::of(bytes("")), IoSlice::of(bytes("ab")), IoSlice::of(bytes("cde")),
                      IoSlice::of(bytes("f"))};
  ASSERT_TRUE(write::write_all_vectored(w, Slice<IoSlice>{parts, 4}).is_ok());
  EXPECT_EQ(w.calls, (Calls{"ab", "b", "cde", "cde", "f"}));
  EXPECT_EQ(w.received, "abcdef");
}

TEST(WriteAllVectored, AdvancingPastTheSlicesPanics) {
  quon::test::PanicCapture cap;
  IoSlice parts[2] = {IoSlice::of(bytes("ab")), IoSlice::of(bytes("c"))};
  Slice<IoSlice> view{parts, 2};
  // The two slices hold 2 + 1 = 3 bytes, so 4 is the smallest advance that must panic. The single
  // slice below holds 2 and is advanced by 3 for the same reason.
  EXPECT_EQ(cap.caught_text([&] { quon::std::sys::io::io_slice::iovec::advance_slices(view, 4); }),
            "advancing io slices beyond their length");
  EXPECT_EQ(cap.caught_text([&] { parts[0].advance(3); }), "advancing IoSlice beyond its length");
}

// Fails without writing anything, so write_fmt meets a formatting error for which no I/O error
// exists.
quon::core::fmt::Result failing_display(const void*, quon::core::fmt::Formatter*) {
  return quon::core::fmt::Result::Err;
}

TEST(WriteFmt, FormatsThroughWriteAllAndReportsTheWritersError) {
  using quon::core::fmt::format_args::arg;
  using quon::core::fmt::format_args::Args;
  // The arguments refer to n by address, so it is declared outside the blocks and outlives each
  // Args object built from it.
  usize n = 42;
  {
    // The first write is cut to 1 byte. The full text can only arrive if the remainder is offered
    // again, as write_all does.
    ScriptedWriter w{{accept(1)}};
    Args<"n = {}!"> m{arg(&n, quon::core::fmt::num::display_usize)};
    ASSERT_TRUE(write::write_fmt(w, m.get()).is_ok());
    EXPECT_EQ(w.received, "n = 42!");
  }
  {
    // The first I/O error is what the caller gets, not a formatting error.
    ScriptedWriter w{{accept(2), os_error(ENOSPC)}};
    // The literal "n = " is 4 bytes: accept(2) takes "n ", and the retry with the other 2 meets
    // ENOSPC. That ends the formatting, so the number is never written.
    Args<"n = {}!"> m{arg(&n, quon::core::fmt::num::display_usize)};
    io::Result<quon::Unit> r = write::write_fmt(w, m.get());
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(*r.err().raw_os_error(), ENOSPC);
    EXPECT_EQ(w.received, "n ");
  }
  {
    quon::test::PanicCapture cap;
    ScriptedWriter w;
    // The "x" before the argument is written without trouble, which leaves the display function as
    // the only source of the error.
    Args<"x{}"> m{arg(&n, failing_display)};
    EXPECT_EQ(cap.caught_text([&] { (void)write::write_fmt(w, m.get()); }),
              "a formatting trait implementation returned an error when the underlying stream did not");
  }
}

// A vectored writer that accepts at most `limit` bytes a call, in slice order.
struct AcceptsUpTo {
  usize limit;
  ::std::vector<usize> accepted;
  io::Result<usize> write(Slice<const u8> b) { return quon::Ok(b.len < limit ? b.len : limit); }
  io::Result<usize> write_vectored(Slice<IoSlice> bufs) {
    usize n = 0;
    // n never exceeds limit, so limit - n can't wrap below zero. With a limit of 3072 MiB and
    // slices of 256 MiB, twelve slices fill it and the later ones add 0.
    for (const IoSlice& b : bufs) n += b.len < limit - n ? b.len : limit - n;
    accepted.push_back(n);
    return quon::Ok(n);
  }
  bool is_write_vectored() const { return true; }
  io::Result<quon::Unit> flush() { return quon::Ok(); }
};

// The panic text of f, or "" when it returns.
template <class F>
::std::string panic_text(F&& f) {
  quon::test::PanicCapture cap;
  auto r = quon::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  // The text lives in the panic payload owned by r, so it is copied into the returned string
  // before r goes away.
  quon::Str t = quon::std::panicking::payload_as_str(r.err().get());
  return ::std::string(t.ptr, t.len);
}

// 17 slices of 256 MiB: 4.25 GiB, more than a 32-bit count holds. None of the writers
// touches the bytes.
TEST(VectoredTotals, SlicesAddingUpBeyondACountAreNotWrapped) {
  constexpr usize MIB = usize(1) << 20;
  // 17 * 256 MiB is 4352 MiB. Wrapped at 32 bits the total would be 256 MiB, and the honest count
  // of 3 GiB below would then look like an overreport and panic.
  HugeSlices<IoSlice> in(17);
  if (!in.mapped()) GTEST_SKIP() << in.why();
  {
    // 3 GiB written of 4.25 GiB given is an honest count.
    AcceptsUpTo w{3072 * MIB};
    // Stays 0 if the call fails or panics, so the check below can't pass by accident.
    usize written = 0;
    EXPECT_EQ(panic_text([&] {
                io::Result<usize> n = write::write_vectored(w, in.view());
                if (n.is_ok()) written = n.value();
              }),
              "");
    EXPECT_EQ(written, 3072 * MIB);
  }
  {
    AcceptsUpTo w{3072 * MIB};
    bool ok = false;
    EXPECT_EQ(panic_text([&] { ok = write::write_all_vectored(w, in.view()).is_ok(); }), "");
    EXPECT_TRUE(ok);
    // The first call takes 3072 of the 4352 MiB, and the second takes the remaining 1280 MiB,
    // which is under the limit.
    EXPECT_EQ(w.accepted, (::std::vector<usize>{3072 * MIB, 1280 * MIB}));
  }
  // The discarding writers report the largest count, then take the rest in later calls.
  auto discards = [&](auto w) {
    io::Result<usize> n = w.write_vectored(in.view());
    // ASSERT returns from the lambda only, so a failure with one writer still lets the other be
    // tried.
    ASSERT_TRUE(n.is_ok());
    // The total is 4563402752 bytes and the largest count 4294967295, so 268435457 bytes are left
    // over after such a call. The write_all_vectored below has to go on until those are taken too.
    EXPECT_EQ(n.value(), usize(-1));
    EXPECT_TRUE(write::write_all_vectored(w, in.view()).is_ok());
  };
  discards(io::util::sink());
  discards(io::util::empty());
}

TEST(VecWriter, AppendsEverything) {
  quon::Vec<u8> v;
  ASSERT_TRUE(write::write_all(v, bytes("ab")).is_ok());
  IoSlice parts[2] = {IoSlice::of(bytes("cd")), IoSlice::of(bytes("e"))};
  io::Result<usize> n = write::write_vectored(v, Slice<IoSlice>{parts, 2});
  ASSERT_TRUE(n.is_ok());
  // The vector takes both slices in one call, 2 + 1 bytes, and appends them after the "ab" already
  // there.
  EXPECT_EQ(n.value(), 3u);
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()), "abcde");
}

}  // namespace
