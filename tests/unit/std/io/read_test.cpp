// The provided read operations over the scripted reader: read_to_end's probes, growth and
// read sizes, read_exact, and readers that break their contract.
#include "std/io/read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "std/io/adapters.h"
#include "std/io/error/const_error.h"
#include "support/malloc_spy.h"
#include "support/panic_capture.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::u8;
using quon::usize;
using quon::Vec;
namespace io = quon::std::io;
namespace read = quon::std::io::read;
using Sizes = ::std::vector<size_t>;

::std::string str(const Vec<u8>& v) { return ::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

// Both the lengths of the reads and the final capacity are pinned, so a changed read strategy
// shows even when the bytes are right.
struct ReadToEndCase {
  const char* name;
  ::std::vector<Step> script;
  usize start_capacity;
  // Offered lengths, not bytes returned; interrupted, failed and empty reads are listed too.
  Sizes calls;        // buffer length of each read call
  usize capacity;     // afterwards
  ::std::string got;  // the vector's bytes afterwards
  int error = 0;      // errno of the expected error, 0 for success
};

// With less than 32 bytes spare, the first read goes to a separate 32-byte buffer, so an empty
// source costs no allocation. A vector full at its starting capacity is probed the same way before
// it may grow. In the doubling row, 32 bytes are read, growth to 64 leaves 32 spare, 8 more arrive
// and the last read sees 24. In the 60000-byte row, three full reads take 57344, so the fourth
// gets the 42656 left of 100000.
TEST(ReadToEnd, ProbesGrowthAndReadSizes) {
  const ::std::string big(60000, 'x');
  const ReadToEndCase cases[] = {
      {"empty source, empty vector: one probe, no allocation", {}, 0, {32}, 0, ""},
      {"exactly sized small vector: probes only", {data("0123456789")}, 10, {32, 32}, 10, "0123456789"},
      {"exactly sized vector: a read, then a probe", {data(::std::string(100, 'a'))}, 100, {100, 32}, 100,
       ::std::string(100, 'a')},
      {"probe then doubling", {data(::std::string(40, 'b'))}, 0, {32, 32, 24}, 64, ::std::string(40, 'b')},
      {"interruptions are retried", {interrupted(), data("ab"), interrupted(), data("cd")}, 0,
       {32, 32, 6, 6, 4}, 8, "abcd"},
      {"the read size doubles while reads come back full", {data(big)}, 100000,
       {8192, 16384, 32768, 42656, 40000}, 100000, big},
      {"bytes before an error stay", {data("abc"), os_error(EIO)}, 0, {32, 5}, 8, "abc", EIO},
  };
  for (const ReadToEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader r{c.script};
    Vec<u8> v = Vec<u8>::with_capacity(c.start_capacity);
    io::Result<usize> n = read::read_to_end(r, v);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(v.capacity(), c.capacity);
    EXPECT_EQ(str(v), c.got);
    if (c.error == 0) {
      ASSERT_TRUE(n.is_ok());
      // The result counts appended bytes; it equals the whole size because the vector started
      // empty.
      EXPECT_EQ(n.value(), c.got.size());
    } else {
      ASSERT_TRUE(n.is_err());
      EXPECT_EQ(*n.err().raw_os_error(), c.error);
    }
  }
}

TEST(ReadToEnd, AppendsAfterExistingBytes) {
  ScriptedReader r{{data("tail")}};
  Vec<u8> v;
  v.extend_from_slice(quon::Slice<const u8>{reinterpret_cast<const u8*>("head"), 4});
  io::Result<usize> n = read::read_to_end(r, v);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 4u);
  EXPECT_EQ(str(v), "headtail");
}

// The values fit the hint plus 1024, rounded up to a multiple of 8192: 8000 gives 9024 and then
// 16384, while 7168 lands exactly on 8192. The last two overflow, one in the addition and one in
// the rounding, and fall back to 8192.
TEST(ReadToEnd, MaxReadSizeForAHint) {
  using read::detail::max_read_size_for_hint;
  EXPECT_EQ(max_read_size_for_hint(100), 8192u);
  EXPECT_EQ(max_read_size_for_hint(8000), 16384u);
  EXPECT_EQ(max_read_size_for_hint(7168), 8192u);
  EXPECT_EQ(max_read_size_for_hint(usize(-1)), 8192u);
  EXPECT_EQ(max_read_size_for_hint(usize(-1) - 9000), 8192u);
}

// Serves its pieces in order and makes the allocator fail once the last one is out.
struct FailsGrowthAfter {
  ::std::vector<::std::string> pieces;
  MallocSpy* spy;
  size_t next = 0;
  // Copies a whole piece without looking at buf.len, so a piece must fit the read it answers.
  // Arming the failure any sooner would hit the infallible growth.
  io::Result<usize> read(quon::Slice<u8> buf) {
    if (next == pieces.size()) return quon::Ok(usize(0));
    const ::std::string& p = pieces[next++];
    __builtin_memcpy(buf.ptr, p.data(), p.size());
    if (next == pieces.size()) spy->fail_next(1);
    return quon::Ok(p.size());
  }
};

TEST(ReadToEnd, FailedGrowthIsOutOfMemoryAndKeepsTheBytes) {
  Vec<u8> v = Vec<u8>::with_capacity(40);
  MallocSpy spy;
  // 40 fill the vector, the probe's 8 grow it to 80 (infallibly), 32 fill it again; the
  // fallible growth after that fails.
  FailsGrowthAfter r{{::std::string(40, 'a'), ::std::string(8, 'b'), ::std::string(32, 'c')}, &spy};
  io::Result<usize> e = read::read_to_end(r, v);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.err().kind(), io::ErrorKind::OutOfMemory);
  EXPECT_EQ(e.err().tag(), io::Error::Tag::Simple);
  // The failed growth must leave the old allocation and its 80 bytes in place.
  EXPECT_EQ(v.capacity(), 80u);
  EXPECT_EQ(str(v), ::std::string(40, 'a') + ::std::string(8, 'b') + ::std::string(32, 'c'));
}

TEST(BorrowedBuf, CountsFilledAndInitialisedBytes) {
  u8 store[16];
  quon::core::io::BorrowedBuf buf(store, 16);
  // The six appended bytes overtake the 4 marked initialised and pull that count up to 6, so no
  // initialised, unfilled bytes are left.
  buf.set_init(4);
  quon::core::io::BorrowedCursor c = buf.unfilled();
  c.append(quon::Slice<const u8>{reinterpret_cast<const u8*>("abcdef"), 6});
  EXPECT_EQ(c.written(), 6u);
  EXPECT_EQ(c.init_ref().len, 0u);
  using quon::core::fmt::format_args::arg;
  quon::core::fmt::format_args::Args<"{:?}"> m{arg(&buf, quon::core::io::borrowed_buf::debug_borrowed_buf)};
  quon::String text = quon::alloc::fmt::format::format_inner(m.get());
  EXPECT_EQ(::std::string(text.as_str().ptr, text.as_str().len), "BorrowedBuf { init: 6, filled: 6, capacity: 16 }");
  quon::test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([&] { c.advance(11); }), "a reader reported 11 bytes read into a buffer with room for 10");
}

// A successful read is added to the vector's length before the next starts, so unwinding loses
// nothing already read.
TEST(ReadToEnd, APanickingReaderLeavesTheBytesReadBefore) {
  quon::test::PanicCapture cap;
  ScriptedReader r{{data("abc"), interrupted(), data("def"), panics()}};
  Vec<u8> v;
  EXPECT_EQ(cap.caught_text([&] { (void)read::read_to_end(r, v); }), "scripted panic");
  EXPECT_EQ(str(v), "abcdef");
}

TEST(Adapters, TakeChainAndBytes) {
  // A used-up limit reads as the end of input, so "ef" and "gh" never appear.
  quon::std::io::adapters::Take<ScriptedReader> head{ScriptedReader{{data("abcdef"), data("gh")}}, 4};
  Vec<u8> v;
  ASSERT_TRUE(read::read_to_end(head, v).is_ok());
  EXPECT_EQ(str(v), "abcd");
  EXPECT_EQ(head.limit(), 0u);

  // The first reader's end must lead on to the second.
  quon::std::io::adapters::Chain<ScriptedReader, ScriptedReader> both{ScriptedReader{{data("ab")}},
                                                                      ScriptedReader{{data("cd")}}};
  Vec<u8> w;
  ASSERT_TRUE(read::read_to_end(both, w).is_ok());
  EXPECT_EQ(str(w), "abcd");

  // An interruption is retried and yields no item; another error comes out as an item.
  quon::std::io::adapters::Bytes<ScriptedReader> bytes{ScriptedReader{{data("x"), interrupted(), data("y"), os_error(EIO)}}};
  ::std::string got;
  for (;;) {
    auto b = bytes.next();
    if (b.is_none()) break;
    if ((*b).is_err()) {
      got += "!";
      EXPECT_EQ(*(*b).err().raw_os_error(), EIO);
      break;
    }
    got += char((*b).value());
  }
  EXPECT_EQ(got, "xy!");
}

// The read is offered all 64 spare bytes and reports 65. The count must be checked before the
// length is raised, or the vector would claim a byte past its allocation.
TEST(ReadToEnd, AReaderClaimingMoreThanItsBufferPanics) {
  quon::test::PanicCapture cap;
  ScriptedReader r{{overreport(1)}};
  Vec<u8> v = Vec<u8>::with_capacity(64);
  ::std::string text = cap.caught_text([&] { (void)read::read_to_end(r, v); });
  EXPECT_EQ(text, "a reader reported 65 bytes read into a buffer of 64");
  EXPECT_EQ(v.len(), 0u);
}

struct ReadExactCase {
  const char* name;
  ::std::vector<Step> script;
  size_t want;
  ::std::string got;  // what is in the destination afterwards (prefix)
  // Compared by address. Null together with error at 0 means the row expects success.
  const quon::std::io::SimpleMessage* fixed = nullptr;
  int error = 0;
};

TEST(ReadExact, Cases) {
  const ReadExactCase cases[] = {
      {"pieces fill it", {data("ab"), data("cd")}, 4, "abcd"},
      {"interruptions are retried", {interrupted(), data("abcd")}, 4, "abcd"},
      {"end of input first", {data("ab")}, 4, "ab", &quon::std::io::error::const_error::READ_EXACT_EOF},
      {"an error stops it", {data("a"), os_error(EBADF), data("bcd")}, 4, "a", nullptr, EBADF},
      {"empty destination makes no call", {os_error(EIO)}, 0, ""},
  };
  for (const ReadExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader r{c.script};
    u8 buf[8] = {};
    // With a want of 0 the scripted EIO would surface if a read were made, so success proves that
    // none was.
    io::Result<quon::Unit> res = read::read_exact(r, quon::Slice<u8>{buf, c.want});
    EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), c.got.size()), c.got);
    if (c.fixed == nullptr && c.error == 0) {
      EXPECT_TRUE(res.is_ok());
    } else if (c.fixed != nullptr) {
      ASSERT_TRUE(res.is_err());
      EXPECT_EQ(res.err().simple_message(), c.fixed);
    } else {
      ASSERT_TRUE(res.is_err());
      EXPECT_EQ(*res.err().raw_os_error(), c.error);
    }
  }
}

}  // namespace
