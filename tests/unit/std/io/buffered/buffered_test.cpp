// Buffered writers and readers over the scripted doubles: the calls the inner object sees,
// what stays buffered, capacity 0, and prefix removal when the inner writer fails or panics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/buffered/linewriter.h"
#include "std/io/error/const_error.h"
#include "support/huge_slices.h"
#include "support/panic_capture.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::operator""_s;
using quon::Slice;
using quon::u8;
using quon::usize;
using quon::Vec;
namespace io = quon::std::io;
using io::buffered::bufreader::BufReader;
using io::buffered::bufwriter::BufWriter;
using io::buffered::linewriter::LineWriter;
using Calls = ::std::vector<::std::string>;

// The view borrows the string's storage. A temporary built from a literal lives until the end of
// the full expression, which covers a call such as w.write(bytes("ab")) but not a view stored for
// a later statement.
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }
// A view of a literal's own storage, for records that outlive the expression (IoSlices
// kept in a vector): `bytes` of a literal views a temporary string.
template <usize N>
Slice<const u8> literal(const char (&s)[N]) { return Slice<const u8>{reinterpret_cast<const u8*>(s), N - 1}; }
::std::string str(Slice<const u8> s) { return ::std::string(reinterpret_cast<const char*>(s.ptr), s.len); }
::std::string str(const Vec<u8>& v) { return str(v.as_slice()); }

// Each block builds a fresh writer with the default capacity, which the numbers below pin at 8192:
// one byte less is buffered, and a write of the full capacity skips the buffer.
TEST(BufWriter, SmallWritesAreCopiesLargeOnesGoStraightThrough) {
  {
    BufWriter<ScriptedWriter> w(ScriptedWriter{});
    // 8191 is one below the capacity, so the bytes are copied and the inner writer sees no call.
    ASSERT_TRUE(w.write(bytes(::std::string(8191, 'a'))).is_ok());
    EXPECT_TRUE(w.get_ref().calls.empty());
    EXPECT_EQ(w.buffer().len, 8191u);
  }
  {
    BufWriter<ScriptedWriter> w(ScriptedWriter{});
    // A write as long as the whole buffer would gain nothing from a copy. With nothing buffered
    // before it, the inner writer gets it in a single call.
    io::Result<usize> n = w.write(bytes(::std::string(8192, 'b')));
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(n.value(), 8192u);
    EXPECT_EQ(w.get_ref().calls, Calls{::std::string(8192, 'b')});
    EXPECT_EQ(w.buffer().len, 0u);
  }
  {
    // With 100 buffered, exactly the spare capacity is appended without a flush; one more
    // byte than that flushes the 100 first.
    BufWriter<ScriptedWriter> w(ScriptedWriter{});
    ASSERT_TRUE(w.write(bytes(::std::string(100, 'c'))).is_ok());
    // 8192 - 100 leaves 8092 bytes free, so this write fills the buffer to the last byte. A full
    // buffer alone does not cause a flush.
    ASSERT_TRUE(w.write(bytes(::std::string(8092, 'd'))).is_ok());
    EXPECT_TRUE(w.get_ref().calls.empty());
    EXPECT_EQ(w.buffer().len, 8192u);
  }
  {
    BufWriter<ScriptedWriter> w(ScriptedWriter{});
    ASSERT_TRUE(w.write(bytes(::std::string(100, 'c'))).is_ok());
    // 100 + 8093 = 8193 is one byte too many, so the 100 go out first. The new piece is still
    // shorter than 8192, so it is buffered instead of being handed over directly.
    ASSERT_TRUE(w.write(bytes(::std::string(8093, 'd'))).is_ok());
    EXPECT_EQ(w.get_ref().calls, Calls{::std::string(100, 'c')});
    EXPECT_EQ(w.buffer().len, 8093u);
  }
}

TEST(BufWriter, CapacityZeroHandsEveryWriteToTheWriter) {
  // The script covers only the first call, which takes one byte. Calls after the script runs out
  // take everything offered, as the single call for "xyz" shows.
  BufWriter<ScriptedWriter> w(0, ScriptedWriter{{accept(1)}});
  io::Result<usize> n = w.write(bytes("ab"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 1u);  // a short write is the caller's to see
  ASSERT_TRUE(w.write_all(bytes("xyz")).is_ok());
  ASSERT_TRUE(w.flush().is_ok());
  // `calls` records what each call was offered and `received` what was taken. "ab" was offered but
  // only "a" taken, and the lost "b" is absent because the test does not send it again.
  EXPECT_EQ(w.get_ref().calls, (Calls{"ab", "xyz"}));
  EXPECT_EQ(w.get_ref().received, "axyz");
  EXPECT_EQ(w.get_ref().flushes, 1);
}

TEST(BufWriter, AWriterTakingNothingIsWriteZeroAndTheBytesStay) {
  BufWriter<ScriptedWriter> w(ScriptedWriter{{zero()}});
  // Three bytes fit the buffer, so the scripted zero is not used up here. The first inner call
  // happens in flush.
  ASSERT_TRUE(w.write(bytes("abc")).is_ok());
  io::Result<quon::Unit> f = w.flush();
  ASSERT_TRUE(f.is_err());
  // The comparison is by address: the error has to carry this very constant, not merely one with
  // the same text.
  EXPECT_EQ(f.err().simple_message(), &io::error::const_error::WRITE_BUFFERED_EOF);
  EXPECT_EQ(f.err().kind(), io::ErrorKind::WriteZero);
  EXPECT_EQ(str(w.buffer()), "abc");
}

TEST(BufWriter, AFailedFlushKeepsOnlyWhatWasNotWrittenAndContinuesThere) {
  // One flush runs through the whole script: "abcdef" is offered and 2 bytes taken, "cdef" is
  // interrupted and offered again, 1 byte is taken, and "def" meets EIO. An interruption is
  // retried inside the flush, while EIO ends it.
  BufWriter<ScriptedWriter> w(ScriptedWriter{{accept(2), interrupted(), accept(1), os_error(EIO)}});
  ASSERT_TRUE(w.write(bytes("abcdef")).is_ok());
  io::Result<quon::Unit> f = w.flush();
  ASSERT_TRUE(f.is_err());
  EXPECT_EQ(*f.err().raw_os_error(), EIO);
  EXPECT_EQ(str(w.buffer()), "def");
  // The second flush resumes at "def". Had the first one kept the bytes already taken, `received`
  // would repeat "abc".
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(w.get_ref().calls, (Calls{"abcdef", "cdef", "cdef", "def", "def"}));
  EXPECT_EQ(w.get_ref().received, "abcdef");
}

TEST(BufWriter, APanickingWriterLeavesTheUnwrittenRestAndIsNotFlushedAgain) {
  quon::test::PanicCapture cap;
  {
    // The first call takes "ab" and the second panics, so the panic strikes in the middle of a
    // flush that has already made progress.
    BufWriter<ScriptedWriter> w(ScriptedWriter{{accept(2), panics()}});
    ASSERT_TRUE(w.write(bytes("abcdef")).is_ok());
    EXPECT_EQ(cap.caught_text([&] { (void)w.flush(); }), "scripted panic");
    EXPECT_TRUE(w.panicked());
    // The written prefix must be removed even while the panic unwinds, otherwise "ab" would still
    // be here and could be written twice.
    EXPECT_EQ(str(w.buffer()), "cdef");
    // After a panic it is unknown how much of "cdef" the writer took. into_parts therefore returns
    // the bytes in the error arm, so a caller cannot mistake them for data that is surely
    // unwritten.
    auto parts = w.into_parts();
    ASSERT_TRUE(parts.buffered.is_err());
    EXPECT_EQ(str(parts.buffered.err().buf), "cdef");
    using quon::core::fmt::format_args::arg;
    // The error is formatted through both of its functions, display for {} and debug for {:?}. The
    // debug form shows the buffer as length/capacity, here 4/8192, and not its contents.
    quon::core::fmt::format_args::Args<"{} / {:?}"> m{
        arg(&parts.buffered.err(), io::buffered::bufwriter::display_writer_panicked),
        arg(&parts.buffered.err(), io::buffered::bufwriter::debug_writer_panicked)};
    quon::String text = quon::alloc::fmt::format::format_inner(m.get());
    EXPECT_EQ(::std::string(text.as_str().ptr, text.as_str().len),
              "BufWriter inner writer panicked, what data remains unwritten is not known / "
              "WriterPanicked { buffer: 4/8192 }");
    // Two calls, both from the flush: taking the writer apart does not try to write the remaining
    // bytes.
    EXPECT_EQ(parts.writer.calls, (Calls{"abcdef", "cdef"}));
  }
  {
    // Dropped with the flag set: no further call.
    Calls after;
    {
      BufWriter<ScriptedWriter> w(ScriptedWriter{{panics()}});
      ASSERT_TRUE(w.write(bytes("xy")).is_ok());
      (void)cap.caught_text([&] { (void)w.flush(); });
      after = w.get_ref().calls;
    }
    EXPECT_EQ(after, Calls{"xy"});
  }
}

TEST(BufWriter, DropFlushesAndIntoInnerReportsAFailedFlush) {
  ::std::string got;
  // This writer appends to a string outside itself, so the bytes can still be examined once the
  // BufWriter and the writer inside it are destroyed.
  struct Out {
    ::std::string* to;
    io::Result<usize> write(Slice<const u8> b) {
      to->append(reinterpret_cast<const char*>(b.ptr), b.len);
      return quon::Ok(b.len);
    }
    io::Result<quon::Unit> flush() { return quon::Ok(); }
  };
  { BufWriter<Out> w(Out{&got}); (void)w.write(bytes("kept")); }
  // Four bytes are far below the capacity and no flush was called, so only the destructor can have
  // delivered them.
  EXPECT_EQ(got, "kept");

  BufWriter<ScriptedWriter> w(ScriptedWriter{{os_error(ENOSPC)}});
  ASSERT_TRUE(w.write(bytes("data")).is_ok());
  // into_inner has to flush before it can give up the writer. When that fails, the error holds
  // both the cause and the whole BufWriter, so the buffered bytes are not lost and the caller may
  // try again.
  auto r = w.into_inner();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.err().get_error().raw_os_error(), ENOSPC);
  BufWriter<ScriptedWriter> back = r.err().into_inner();
  EXPECT_EQ(str(back.buffer()), "data");
}

using quon::std::io::write::IoSlice;
// Borrows the vector's elements, so the vector must outlive the view and must not grow while the
// view is in use.
Slice<IoSlice> slices(::std::vector<IoSlice>& v) { return Slice<IoSlice>{v.data(), v.size()}; }

TEST(BufWriter, VectoredWritesBufferUntilTheTotalReachesTheCapacity) {
  // The capacity of 8 keeps the sums small: 2 + 2 = 4 bytes are buffered first, which leaves room
  // for 4 more.
  BufWriter<Vec<u8>> w(8, Vec<u8>());
  ::std::vector<IoSlice> small = {IoSlice::of(literal("ab")), IoSlice::of(literal("cd"))};
  io::Result<usize> n = w.write_vectored(slices(small));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 4u);
  EXPECT_EQ(w.get_ref().len(), 0u);
  // The running total passes the spare room with bytes buffered: they go first, then all the
  // slices in one vectored call.
  ::std::vector<IoSlice> big = {IoSlice::of(literal("efgh")), IoSlice::of(literal("ijkl"))};
  // The second call brings 4 + 4 = 8 bytes. They do not fit the 4 bytes left, and 8 also reaches
  // the capacity, so after the flush they go directly to the vector instead of into the emptied
  // buffer.
  io::Result<usize> m = w.write_vectored(slices(big));
  ASSERT_TRUE(m.is_ok());
  EXPECT_EQ(m.value(), 8u);
  EXPECT_EQ(str(w.get_ref()), "abcdefghijkl");
  EXPECT_EQ(w.buffer().len, 0u);
}

TEST(LineWriter, VectoredWritesPushOutUpToTheLastSliceWithANewline) {
  LineWriter<Vec<u8>> w{Vec<u8>()};
  ::std::vector<IoSlice> parts = {IoSlice::of(literal("a")), IoSlice::of(literal("b\n")), IoSlice::of(literal("")),
                                  IoSlice::of(literal("c"))};
  // The last slice holding a newline is the second, so the first two go out together as "ab\n".
  // The empty slice and "c" follow it and are buffered. The result counts both parts: 3 + 1 = 4.
  io::Result<usize> n = w.write_vectored(slices(parts));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 4u);
  EXPECT_EQ(str(w.get_ref()), "ab\n");
  EXPECT_EQ(str(w.buffer()), "c");
}

TEST(LineWriter, CompletedLinesGoOutAtOnceTheRestWaits) {
  LineWriter<ScriptedWriter> w(ScriptedWriter{});
  ASSERT_TRUE(w.write(bytes("abc")).is_ok());
  EXPECT_TRUE(w.get_ref().calls.empty());
  // The newline completes the line begun by "abc". A plain write sends the old bytes and the new
  // line part in two calls, "abc" and then "d\n"; write_all joins them, as a later test shows.
  io::Result<usize> n = w.write(bytes("d\nef"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 4u);
  EXPECT_EQ(w.get_ref().calls, (Calls{"abc", "d\n"}));
  EXPECT_EQ(str(w.buffer()), "ef");
  // Neither "ef" nor "g" holds a newline, so the unfinished line simply grows and the call count
  // stays at 2.
  ASSERT_TRUE(w.write(bytes("g")).is_ok());
  EXPECT_EQ(str(w.buffer()), "efg");
  EXPECT_EQ(w.get_ref().calls.size(), 2u);
}

TEST(LineWriter, APartlyWrittenLinePartIsBufferedAndFlushedBeforeTheNextWrite) {
  LineWriter<ScriptedWriter> w(ScriptedWriter{{accept(2)}});
  // The line part is 10 bytes long and the writer takes 2. "tail" must not be accepted ahead of
  // the unwritten line bytes, so the result is 10 of 14 and the caller has to send the tail again.
  io::Result<usize> n = w.write(bytes("012345678\ntail"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 10u);  // 2 written, the other 8 of the line buffered, the tail not
  EXPECT_EQ(str(w.buffer()), "2345678\n");
  // The buffer now ends in a newline, which marks a completed line still waiting. It is pushed out
  // before "z" is looked at, although "z" itself completes nothing.
  ASSERT_TRUE(w.write(bytes("z")).is_ok());
  EXPECT_EQ(w.get_ref().calls, (Calls{"012345678\n", "2345678\n"}));
  EXPECT_EQ(str(w.buffer()), "z");
}

TEST(LineWriter, WriteAllCombinesOldDataAndNewLinesInOneCall) {
  LineWriter<ScriptedWriter> w(ScriptedWriter{});
  ASSERT_TRUE(w.write(bytes("abc")).is_ok());
  // With "abc" already buffered, the new lines "d\ne\n" are added behind it and flushed as one
  // piece. Only "f", after the last newline, remains.
  ASSERT_TRUE(w.write_all(bytes("d\ne\nf")).is_ok());
  EXPECT_EQ(w.get_ref().calls, Calls{"abcd\ne\n"});
  EXPECT_EQ(str(w.buffer()), "f");
}

// The last newline decides the split wherever it falls, in short pieces and in long ones
// (searched a vector at a time), with other newlines before it or none at all.
TEST(LineWriter, TheLastNewlineOfAPieceEndsWhatGoesOut) {
  // Fifteen characters put a following newline at index 15, the last byte of a 16-byte block.
  // Twenty make a tail longer than one such block.
  const ::std::string x15(15, 'x'), y20(20, 'y');
  struct Case {
    ::std::string piece;
    ::std::string out;  // the one call made, empty for none
  } cases[] = {
      {"abcdef\n", "abcdef\n"},
      {"\nabcdefg", "\n"},
      {x15 + "\n", x15 + "\n"},
      {x15 + "\n" + y20, x15 + "\n"},
      {"\n" + x15 + "\n" + y20 + "\n" + "tail", "\n" + x15 + "\n" + y20 + "\n"},
      {y20 + x15 + y20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    LineWriter<ScriptedWriter> w(ScriptedWriter{});
    // A fresh writer has nothing buffered, so the part up to the last newline goes out in one
    // call. For x15 + "\n" + y20 that is 16 of 36 bytes, and the other 20 are buffered.
    ASSERT_TRUE(w.write_all(bytes(c.piece)).is_ok());
    EXPECT_EQ(w.get_ref().calls, c.out.empty() ? Calls{} : Calls{c.out});
    EXPECT_EQ(str(w.buffer()), c.piece.substr(c.out.size()));
  }
}

TEST(LineWriter, AZeroWriteOfLinesIsZeroAndBuffersNothing) {
  LineWriter<ScriptedWriter> w(ScriptedWriter{{zero()}});
  // The writer takes none of "ab\n". Buffering "cd" would put it ahead of a line not yet written,
  // so the result is a plain 0, not an error, and the caller still holds all five bytes.
  io::Result<usize> n = w.write(bytes("ab\ncd"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 0u);
  EXPECT_EQ(w.buffer().len, 0u);
}

TEST(LineWriter, CapacityZero) {
  LineWriter<ScriptedWriter> w(0, ScriptedWriter{});
  io::Result<usize> n = w.write(bytes("ab\ncd"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 3u);  // the tail does not fit a buffer of 0
  // No newline here, but 2 bytes are not less than a capacity of 0, so they pass straight through
  // instead of waiting for the end of the line.
  ASSERT_TRUE(w.write(bytes("cd")).is_ok());
  EXPECT_EQ(w.get_ref().calls, (Calls{"ab\n", "cd"}));
  EXPECT_EQ(w.get_ref().received, "ab\ncd");
}

TEST(BufReader, LargeReadsBypassAnEmptyBuffer) {
  // 32 bytes are wanted, the capacity is 16 and nothing is buffered, so the caller's slice goes to
  // the reader itself. The recorded request of 32 proves it: a fill would have asked for 16.
  BufReader<ScriptedReader> r(16, ScriptedReader{{data("0123456789abcdefXYZ")}});
  u8 big[32];
  io::Result<usize> n = r.read(Slice<u8>{big, 32});
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 19u);
  EXPECT_EQ(r.get_ref().calls, (::std::vector<size_t>{32}));

  BufReader<ScriptedReader> r2(16, ScriptedReader{{data("abc"), data("more")}});
  u8 one[1];
  // A small read fills the buffer first: 16 bytes are requested, "abc" arrives, one byte is handed
  // out and two stay.
  ASSERT_TRUE(r2.read(Slice<u8>{one, 1}).is_ok());
  // Large as it is, this read must not bypass the two buffered bytes, or they would come out of
  // order. It returns them without asking the reader, so "more" is not touched.
  io::Result<usize> m = r2.read(Slice<u8>{big, 32});
  ASSERT_TRUE(m.is_ok());
  EXPECT_EQ(m.value(), 2u);  // only what is buffered
  EXPECT_EQ(r2.get_ref().calls, (::std::vector<size_t>{16}));
}

TEST(BufReader, VectoredReadsFillTheSlicesInOrderOrBypass) {
  BufReader<ScriptedReader> r(8, ScriptedReader{{data("abcdefgh"), data("0123456789")}});
  u8 a[3], b[10];
  quon::std::io::read::IoSliceMut small[2] = {quon::std::io::read::IoSliceMut::of(Slice<u8>{a, 3}),
                                              quon::std::io::read::IoSliceMut::of(Slice<u8>{b, 2})};
  // The slices total 3 + 2 = 5, below the capacity of 8, so the buffer is filled once and its
  // bytes are spread over the slices in order.
  io::Result<usize> n = r.read_vectored(Slice<quon::std::io::read::IoSliceMut>{small, 2});
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 5u);
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(a), 3) + ::std::string(reinterpret_cast<char*>(b), 2), "abcde");
  EXPECT_EQ(str(r.buffer()), "fgh");
  // Drained, then at least the capacity in total: straight to the reader.
  u8 rest[3];
  ASSERT_TRUE(r.read(Slice<u8>{rest, 3}).is_ok());
  quon::std::io::read::IoSliceMut big[2] = {quon::std::io::read::IoSliceMut::of(Slice<u8>{a, 3}),
                                            quon::std::io::read::IoSliceMut::of(Slice<u8>{b, 10})};
  // Now the slices total 3 + 10 = 13 with the buffer empty, so the reader gets them directly.
  io::Result<usize> m = r.read_vectored(Slice<quon::std::io::read::IoSliceMut>{big, 2});
  ASSERT_TRUE(m.is_ok());
  EXPECT_EQ(m.value(), 3u);  // the reader fills the first non-empty slice
  EXPECT_EQ(r.get_ref().calls, (::std::vector<size_t>{8, 3}));
}

TEST(BufReader, TheBypassRuleCountsSlicesBeyondFourGibibytes) {
  // 16 slices of 256 MiB and one of 8 bytes: 4 GiB + 8 in all, far more than the capacity
  // (and 8 once wrapped to 32 bits). The reader writes only the bytes it has.
  HugeSlices<quon::std::io::read::IoSliceMut> in(17, 8);
  // The case needs a very large mapping, which the machine may not grant; it is then skipped with
  // the reason and not failed.
  if (!in.mapped()) GTEST_SKIP() << in.why();
  BufReader<ScriptedReader> r(16, ScriptedReader{{data("abc")}});
  io::Result<usize> n = r.read_vectored(in.view());
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 3u);
  // A total wrapped to 8 would look smaller than the capacity of 16 and cause a fill. The recorded
  // request, one full huge slice, shows that the sum was kept whole.
  EXPECT_EQ(r.get_ref().calls, (::std::vector<size_t>{HUGE_SLICE_LEN}));  // not a fill of 16
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(in.base()), 3), "abc");
}

TEST(BufReader, ReadUntilAcrossFillsKeepsBytesBeforeAnError) {
  // The 4-byte buffer makes the line span several fills: "ab" is consumed, the interruption is
  // retried, and the next fill ends past the newline, leaving its last byte for the following
  // call.
  BufReader<ScriptedReader> r(4, ScriptedReader{{data("ab"), interrupted(), data("cd\nef"), os_error(EIO)}});
  Vec<u8> v;
  io::Result<usize> n = r.read_until('\n', v);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 5u);
  EXPECT_EQ(str(v), "abcd\n");
  Vec<u8> w;
  io::Result<usize> e = r.read_until('\n', w);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(*e.err().raw_os_error(), EIO);
  // The bytes after the newline were already consumed when EIO arrived. They are in the caller's
  // vector, since they could not be read a second time.
  EXPECT_EQ(str(w), "ef");
}

TEST(BufReader, SplitPeekAndReadToEnd) {
  // The empty piece lies between two commas that come from different reads. The final "d" has no
  // comma behind it and is still returned.
  BufReader<ScriptedReader> r(8, ScriptedReader{{data("a,bc,"), data(",d")}});
  auto pieces = r.split(',');
  ::std::vector<::std::string> got;
  for (;;) {
    auto p = pieces.next();
    if (p.is_none()) break;
    ASSERT_TRUE((*p).is_ok());
    got.push_back(str((*p).value()));
  }
  EXPECT_EQ(got, (::std::vector<::std::string>{"a", "bc", "", "d"}));

  BufReader<ScriptedReader> q(8, ScriptedReader{{data("xy"), data("zw"), data("rest")}});
  // The first read gives only 2 bytes, so peek reads again behind them. It consumes nothing:
  // read_to_end afterwards starts at "x" again and then drains the reader.
  io::Result<Slice<const u8>> p = q.peek(3);
  ASSERT_TRUE(p.is_ok());
  EXPECT_EQ(str(p.value()), "xyz");
  Vec<u8> all;
  io::Result<usize> n = q.read_to_end(all);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(str(all), "xyzwrest");
}

::std::string str(const quon::String& s) { return ::std::string(s.as_str().ptr, s.as_str().len); }

TEST(BufReader, ReadLineChecksOnlyTheNewLineAndKeepsTheStringOnInvalidText) {
  BufReader<ScriptedReader> r(8, ScriptedReader{{data("ok\nbad\xff\nlast")}});
  quon::String s = quon::String::from("> "_s);
  io::Result<usize> a = r.read_line(s);
  ASSERT_TRUE(a.is_ok());
  EXPECT_EQ(a.value(), 3u);
  EXPECT_EQ(str(s), "> ok\n");
  // The byte 0xff cannot occur in UTF-8, so the line is refused and the string stays as it was.
  // The line is consumed all the same, which is why the next call returns "last".
  io::Result<usize> b = r.read_line(s);
  ASSERT_TRUE(b.is_err());
  EXPECT_EQ(b.err().simple_message(), &io::error::const_error::INVALID_UTF8);
  EXPECT_EQ(str(s), "> ok\n");
  io::Result<usize> c = r.read_line(s);
  ASSERT_TRUE(c.is_ok());
  EXPECT_EQ(str(s), "> ok\nlast");  // the last line has no newline
}

TEST(BufReader, LinesDropNewlinesAndCarriageReturnsBeforeThem) {
  // One "\r" directly before a newline goes with it, so "\r\n" alone gives an empty line. The "\r"
  // inside "c\rd" is data and stays. The capacity of 4 also makes lines cross fills.
  BufReader<ScriptedReader> r(4, ScriptedReader{{data("a\r\nb\n\r\nc\rd")}});
  auto lines = r.lines();
  ::std::vector<::std::string> got;
  for (;;) {
    auto l = lines.next();
    if (l.is_none()) break;
    ASSERT_TRUE((*l).is_ok());
    got.push_back(str((*l).value()));
  }
  EXPECT_EQ(got, (::std::vector<::std::string>{"a", "b", "", "c\rd"}));
}

// The buffered reader's read_to_string keeps what a plain reader's keeps: the whole table
// runs on both. Valid text read before an error stays appended (the buffered bytes
// included); added bytes that are not valid text are taken off again.
TEST(BufReader, ReadToStringKeepsWhatAPlainReaderKeeps) {
  // Negative, so it cannot be mistaken for success or for an errno value, which are positive.
  const int INVALID = -1;
  struct Case {
    const char* name;
    const char* prefix;  // the string's text before the call
    usize pre_read;      // bytes read (and buffered behind them) before the call
    ::std::vector<Step> script;
    int error;  // 0: success, INVALID: invalid text, else the errno returned
    ::std::string after;
  } cases[] = {
      {"valid across reads", "x", 0, {data("h\xc3"), data("\xa9llo")}, 0, "xh\xc3\xa9llo"},
      {"invalid text leaves the string", "x", 0, {data("ab\xc3")}, INVALID, "x"},
      {"an error keeps the valid text", "x", 1, {data("h\xc3\xa9l"), data("lo"), os_error(EIO)}, EIO, "x\xc3\xa9llo"},
      {"an error keeps it in an empty string", "", 1, {data("h\xc3\xa9l"), data("lo"), os_error(EIO)}, EIO, "\xc3\xa9llo"},
      {"an error after a cut-off character", "x", 0, {data("ab\xc3"), os_error(EIO)}, EIO, "x"},
      {"the same into an empty string", "", 0, {data("ab\xc3"), os_error(EIO)}, EIO, ""},
  };
  // The assertions return from the function they stand in, so a failure here ends only this check
  // and the loop goes on to the other reader and the remaining cases.
  auto check = [](const Case& c, io::Result<usize> n, const quon::String& s) {
    if (c.error == 0) {
      ASSERT_TRUE(n.is_ok());
      // The count covers added bytes only. In the first case the text ends 7 bytes long with a
      // prefix of 1, so 6 are reported.
      EXPECT_EQ(n.value(), c.after.size() - __builtin_strlen(c.prefix));
    } else if (c.error == INVALID) {
      ASSERT_TRUE(n.is_err());
      EXPECT_EQ(n.err().simple_message(), &io::error::const_error::INVALID_UTF8);
    } else {
      ASSERT_TRUE(n.is_err());
      EXPECT_EQ(*n.err().raw_os_error(), c.error);
    }
    EXPECT_EQ(str(s), c.after);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u8 head[4];
    {
      BufReader<ScriptedReader> r(4, ScriptedReader{c.script});
      // With pre_read 1 the first four bytes fill the buffer and "h" is handed out, so three
      // bytes, including a two-byte character, wait there when read_to_string starts.
      if (c.pre_read != 0) ASSERT_TRUE(r.read(Slice<u8>{head, c.pre_read}).is_ok());
      quon::String s = quon::String::from(quon::Str::from_cstr(c.prefix));
      io::Result<usize> n = r.read_to_string(s);
      check(c, static_cast<io::Result<usize>&&>(n), s);
    }
    {
      // The same script and the same earlier read without a buffer, judged by the same
      // expectations, so a difference between the two readers fails one of the checks.
      ScriptedReader r{c.script};
      if (c.pre_read != 0) ASSERT_TRUE(r.read(Slice<u8>{head, c.pre_read}).is_ok());
      quon::String s = quon::String::from(quon::Str::from_cstr(c.prefix));
      io::Result<usize> n = io::read::read_to_string(r, s);
      check(c, static_cast<io::Result<usize>&&>(n), s);
    }
  }
}

}  // namespace
