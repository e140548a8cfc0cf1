// The frame printer's lines, its frame numbering, and file-name shortening.
#include "std/backtrace_qn/print.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/fmt/write.h"
#include "support/test_sink.h"

using namespace quon;
namespace print = quon::std::backtrace_qn::print;
using print::PrintFmt;
using quon::std::backtrace::BytesOrWide;

namespace {

Slice<const u8> bytes(const char* s) { return Slice<const u8>{reinterpret_cast<const u8*>(s), strlen(s)}; }

// The input for one frame; a null or empty part reaches the printer as None.
struct Line {
  usize ip;
  const char* name;  // null: none
  const char* file;  // null: none
  ::std::optional<u32> line;
  ::std::optional<u32> column;
};

Option<u32> opt(::std::optional<u32> v) { return v ? Option<u32>(*v) : Option<u32>(None); }

// Prints each line with a frame printer of its own; the text, or "<failed>".
::std::string print_frames(PrintFmt style, const char* cwd, ::std::initializer_list<Line> lines) {
  quon_test::RecordingSink sink;
  core::fmt::Formatter f(sink.ref());
  Option<quon::std::path::Path> dir = None;
  // With a null `cwd` the printer has no directory, so paths stay whole.
  if (cwd != nullptr) dir = quon::std::path::Path::from_bytes(bytes(cwd));
  print::BacktraceFmt bt(&f, style, dir);
  for (const Line& l : lines) {
    // Each pass has a frame printer of its own, gone before the next is made. That moves the
    // number on by one even when nothing was printed.
    auto frame = bt.frame();
    Option<Slice<const u8>> name = None;
    if (l.name != nullptr) name = bytes(l.name);
    Option<BytesOrWide> file = None;
    if (l.file != nullptr) file = BytesOrWide::from_bytes(bytes(l.file));
    // A failed write drops the text gathered so far, so a partial result cannot pass for a
    // complete one.
    if (frame.print_raw_with_column(l.ip, name, file, opt(l.line), opt(l.column)) != core::fmt::Result::Ok)
      return "<failed>";
  }
  return sink.out;
}

// Short style shows this as demo::inner; Full style adds the hash.
constexpr const char* MANGLED = "_ZN4demo5inner17h0123456789abcdefE";

}  // namespace

TEST(BacktraceFramePrinter, LinesInEachStyle) {
  // Full style right-aligns the address in 10 columns, so 0x1234 gets 4 spaces in front and
  // 0xf7ee0010 none, and its "at" line is indented further by that width. The cases all run with
  // "/p" as the directory, which is why "/p/src/a.q" becomes "./src/a.q" in Short style while
  // "/q/a.q" stays whole.
  struct Case {
    PrintFmt style;
    Line line;
    const char* expected;
  } cases[] = {
      {PrintFmt::Short, {0x1234, MANGLED, "/p/src/a.q", 3, 7},
       "   0: demo::inner\n             at ./src/a.q:3:7\n"},
      {PrintFmt::Full, {0x1234, MANGLED, "/p/src/a.q", 3, 7},
       "   0:     0x1234 - demo::inner::h0123456789abcdef\n                       at /p/src/a.q:3:7\n"},
      {PrintFmt::Full, {0xf7ee0010, "plain", nullptr, ::std::nullopt, ::std::nullopt},
       "   0: 0xf7ee0010 - plain\n"},
      // No column: file and line only; a file without a line gives no "at" line.
      {PrintFmt::Short, {1, MANGLED, "/q/a.q", 9, ::std::nullopt}, "   0: demo::inner\n             at /q/a.q:9\n"},
      {PrintFmt::Short, {1, MANGLED, "/p/a.q", ::std::nullopt, 4}, "   0: demo::inner\n"},
      {PrintFmt::Short, {1, nullptr, nullptr, ::std::nullopt, ::std::nullopt}, "   0: <unknown>\n"},
      // A name that is not text: one replacement character per invalid sequence, the
      // incomplete one at the end included.
      {PrintFmt::Short, {1, "a\xff" "b\xe2\x82", nullptr, ::std::nullopt, ::std::nullopt},
       "   0: a\xEF\xBF\xBD" "b\xEF\xBF\xBD\n"},
      // IP 0: nothing in Short style, an ordinary line in Full style.
      {PrintFmt::Short, {0, MANGLED, "/p/a.q", 1, 1}, ""},
      {PrintFmt::Full, {0, nullptr, nullptr, ::std::nullopt, ::std::nullopt}, "   0:        0x0 - <unknown>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(print_frames(c.style, "/p", {c.line}), c.expected);
  }
}

TEST(BacktraceFramePrinter, EveryPrinterAdvancesTheFrameNumber) {
  // The frame with IP 0 prints nothing in Short style but still takes number 1.
  EXPECT_EQ(print_frames(PrintFmt::Short, nullptr,
                         {{1, "a", nullptr, ::std::nullopt, ::std::nullopt},
                          {0, "b", nullptr, ::std::nullopt, ::std::nullopt},
                          {2, "c", nullptr, ::std::nullopt, ::std::nullopt}}),
            "   0: a\n   2: c\n");

  quon_test::RecordingSink sink;
  core::fmt::Formatter f(sink.ref());
  print::BacktraceFmt bt(&f, PrintFmt::Short, None);
  // The discarded printers use up the numbers 0 to 9999 without writing anything. The next one is
  // 10000, whose five digits outgrow the four-column number field and must still be printed whole.
  for (int i = 0; i < 10000; ++i) (void)bt.frame();
  auto frame = bt.frame();
  // The address must not be 0 here, as Short style would then print nothing.
  ASSERT_EQ(frame.print_raw_with_column(1, None, None, None, None), core::fmt::Result::Ok);
  EXPECT_EQ(sink.out, "10000: <unknown>\n");
}

TEST(BacktraceFramePrinter, FailedWriteIsReportedAndStillAdvances) {
  // Fails from the first write on, so the printer has to hand the error back to its caller.
  struct Refusing {
    core::fmt::Result write_str(Str) { return core::fmt::Result::Err; }
  } sink;
  core::fmt::Formatter f(core::fmt::as_write(sink));
  print::BacktraceFmt bt(&f, PrintFmt::Short, None);
  {
    // The inner block ends the life of `frame` before the index is read, so the check sees the
    // number after this frame is finished.
    auto frame = bt.frame();
    EXPECT_EQ(frame.print_raw_with_column(1, None, None, None, None), core::fmt::Result::Err);
  }
  EXPECT_EQ(bt.frame_index(), 1u);
}

TEST(BacktraceOutputFilename, ShortensOnlyWhatLiesUnderTheCurrentDirectory) {
  // A path is shortened only in Short style, and only if it is absolute and below the directory.
  // The comparison goes by component: "/home/u/proj" begins with the text "/home/u/p" but names a
  // different folder.
  struct Case {
    const char* file;
    PrintFmt style;
    const char* cwd;
    const char* expected;
  } cases[] = {
      {"/home/u/p/src/a.q", PrintFmt::Short, "/home/u/p", "./src/a.q"},
      {"/home/u/p/src/a.q", PrintFmt::Full, "/home/u/p", "/home/u/p/src/a.q"},
      {"/home/u/proj/a.q", PrintFmt::Short, "/home/u/p", "/home/u/proj/a.q"},  // whole components
      {"src/a.q", PrintFmt::Short, "/home/u/p", "src/a.q"},                    // not absolute
      {"/home/u/p/a.q", PrintFmt::Short, nullptr, "/home/u/p/a.q"},            // no directory
      // A remainder that is not text keeps the whole path, shown lossily.
      {"/home/u/p/\xff.q", PrintFmt::Short, "/home/u/p", "/home/u/p/\xEF\xBF\xBD.q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    quon_test::RecordingSink sink;
    core::fmt::Formatter f(sink.ref());
    Option<quon::std::path::Path> dir = None;
    if (c.cwd != nullptr) dir = quon::std::path::Path::from_bytes(bytes(c.cwd));
    // A failed write ends the whole test here, while a wrong text below is reported and the
    // remaining cases still run.
    ASSERT_EQ(print::output_filename(&f, BytesOrWide::from_bytes(bytes(c.file)), c.style, dir),
              core::fmt::Result::Ok);
    EXPECT_EQ(sink.out, c.expected);
  }
  quon_test::RecordingSink sink;
  core::fmt::Formatter f(sink.ref());
  // A name given in 16-bit units is not converted, even for a plain 'a': it prints as <unknown>.
  const u16 wide[] = {u'a'};
  (void)print::output_filename(&f, BytesOrWide::from_wide(Slice<const u16>{wide, 1}), PrintFmt::Short, None);
  EXPECT_EQ(sink.out, "<unknown>");
}
