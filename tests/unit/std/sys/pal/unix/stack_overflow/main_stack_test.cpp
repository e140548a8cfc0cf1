// The main thread's stack range (through single-mapping questions and through the scan of
// the whole list) against the C library's own query, under the inherited, a small, an
// uneven, a one-page and an unlimited stack limit, and with mappings placed just below the
// stack; and the scanner on a fixture text, whole and a byte at a time.
#include "std/sys/pal/unix/stack_overflow/main_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

namespace ms = quon::std::sys::pal::unix::stack_overflow::main_stack;
using quon::u8;
using quon::usize;

usize page() { return usize(::sysconf(_SC_PAGESIZE)); }

// 0: both agree; 1: the C library's query failed; 2: ours gave None; 3: they differ.
int compare_with_c_library() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return 1;
  void* lowest = nullptr;
  size_t size = 0;
  ::pthread_attr_getstack(&attr, &lowest, &size);
  ::pthread_attr_destroy(&attr);
  // Both ways: single-mapping questions where the kernel has them, and the list's scan.
  for (quon::Option<usize> ours :
       {ms::lowest_address(page()), ms::lowest_address_by_scan(page())}) {
    if (ours.is_none()) return 2;
    if (*ours != reinterpret_cast<usize>(lowest)) return 3;
  }
  return 0;
}

// Grows the stack's mapping well past what the child touches, so a lowered limit never
// stops the child's own frames.
[[gnu::noinline]] void touch_stack() {
  volatile char pad[256 * 1024];
  for (usize i = 0; i < sizeof pad; i += 512) pad[i] = 1;
}

struct LimitCase {
  const char* name;
  rlim_t soft;  // RLIM_INFINITY: unlimited; 0: leave the inherited limit
  bool mappings_below = false;
};

// Two one-page mappings 2 and 3 MiB below the stack pointer, inside any limit of 8 MiB or
// more: the higher one bounds the range. False when the kernel put them elsewhere.
bool map_below_stack() {
  volatile char here = 0;
  usize sp = reinterpret_cast<usize>(&here) & ~(page() - 1);
  for (usize mib : {3u, 2u}) {
    void* want = reinterpret_cast<void*>(sp - mib * 1024 * 1024);
    void* got = ::mmap(want, page(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                       -1, 0);
    if (got != want) return false;
  }
  return true;
}

TEST(MainStack, MatchesTheCLibraryQueryUnderEachLimit) {
  if (::syscall(SYS_gettid) != ::getpid()) GTEST_SKIP() << "not running on the main thread";
  touch_stack();
  const LimitCase cases[] = {
      {"inherited", 0},
      {"128 KiB", 128 * 1024},
      {"not whole pages", 8 * 1024 * 1024 + 100},
      {"one page", rlim_t(page())},
      {"unlimited", RLIM_INFINITY},
      {"8 MiB, mappings below the stack", 8 * 1024 * 1024, true},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.soft != 0) {
        struct rlimit l;
        ::getrlimit(RLIMIT_STACK, &l);
        l.rlim_cur = c.soft;
        if (c.soft == RLIM_INFINITY) l.rlim_max = RLIM_INFINITY;
        if (::setrlimit(RLIMIT_STACK, &l) != 0) ::_exit(10);
      }
      if (c.mappings_below && !map_below_stack()) ::_exit(11);
      ::_exit(compare_with_c_library());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    int code = WEXITSTATUS(status);
    if (code == 10 || code == 11) {
      std::printf("[ skipped  ] %s: %s\n", c.name,
                  code == 10
                      ? "this process may not set its stack limit (valgrind refuses it, for one)"
                      : "the kernel did not place mappings at fixed addresses");
      continue;
    }
    EXPECT_EQ(code, 0) << "1: the C library's query failed, 2: the scan found nothing, "
                          "3: the two ranges differ";
  }
}

struct Scanned {
  bool found;
  usize to, last_to;
};

Scanned scan_text(const std::string& text, usize address, bool bytewise) {
  ms::MapsScan s{address};
  const u8* p = reinterpret_cast<const u8*>(text.data());
  if (bytewise) {
    for (usize i = 0; i < text.size() && !s.feed(p + i, 1); ++i) {
    }
  } else {
    s.feed(p, text.size());
  }
  s.finish();
  return {s.found, s.to, s.last_to};
}

TEST(MainStack, ScannerSkipsMalformedLinesAndCountsAnUnterminatedLast) {
  const std::string text =
      "08048000-08049000 r-xp 00000000 08:01 12 /bin/x\n"
      "garbage line\n"
      "-0804a000 rw-p\n"
      "0804a000- rw-p\n"
      "f7f00000-f7f01000 r--p 00000000 00:00 0\n"
      "\n"
      "fffdd000-ffffe000 rw-p 00000000 00:00 0 [stack]";
  struct {
    usize address;
    Scanned want;
  } cases[] = {
      {0xffffd123, {true, 0xffffe000, 0xf7f01000}},  // the last line, no newline
      {0x08048000, {true, 0x08049000, 0}},           // the first mapping
      {0xf7f00fff, {true, 0xf7f01000, 0x08049000}},  // malformed lines move nothing
      {0x0804a800, {false, 0, 0xffffe000}},          // between mappings
  };
  for (auto& c : cases) {
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.address << (bytewise ? " bytewise" : ""));
      Scanned got = scan_text(text, c.address, bytewise);
      EXPECT_EQ(got.found, c.want.found);
      if (c.want.found) {
        EXPECT_EQ(got.to, c.want.to);
      }
      EXPECT_EQ(got.last_to, c.want.last_to);
    }
  }
  // A value wider than an address saturates, as the C library's number reading does.
  Scanned wide = scan_text("1-123456789abc\n", 0xfffffffe, false);
  EXPECT_TRUE(wide.found);
  EXPECT_EQ(wide.to, ~usize(0));
}

TEST(MainStack, ArithmeticBoundsByTheLimitAndTheMappingBelow) {
  const usize p = 4096;
  // top = 0xffffd000 + page; the limit less the 0x1000 above the top, in whole pages.
  EXPECT_EQ(ms::lowest_from(0xffffe000 + 0x1000, 0x10000000, 0xffffd010, 0x800000 + 0x800, p),
            0xffffe000 - 0x800000 + 0x1000);
  // A limit smaller than what lies above the top wraps; the mapping below bounds it.
  EXPECT_EQ(ms::lowest_from(0xfff04000, 0xf0000000, 0xfff00010, 0x1000, p),
            usize(0xf0000000));
}

}  // namespace
