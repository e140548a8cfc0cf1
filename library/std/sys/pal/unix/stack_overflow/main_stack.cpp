#include "std/sys/pal/unix/stack_overflow/main_stack.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

// Where the loader recorded the stack pointer the process started with.
extern "C" void* __libc_stack_end;

namespace quon::std::sys::pal::unix::stack_overflow::main_stack {

namespace {

// The digit's value, or 16 for a byte that is no hexadecimal digit.
inline unsigned hex_value(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  u8 lower = c | 0x20;
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return 16;
}

inline void push_digit(usize& value, unsigned digit) {
  constexpr usize MAX = ~usize(0);
  value = value > (MAX >> 4) ? MAX : (value << 4) | digit;
}

}  // namespace

void MapsScan::end_line() {
  bool counted = state_ == State::Done || (state_ == State::To && digits_);
  if (counted) {
    if (from_ <= address && address < cur_to_) {
      found = true;
      to = cur_to_;
    } else {
      last_to = cur_to_;
    }
  }
  state_ = State::From;
  digits_ = false;
  from_ = cur_to_ = 0;
}

bool MapsScan::feed(const u8* bytes, usize n) {
  for (usize i = 0; i < n && !found; ++i) {
    u8 c = bytes[i];
    if (c == '\n') {
      end_line();
      continue;
    }
    unsigned digit = hex_value(c);
    switch (state_) {
      case State::From:
        if (digit < 16) {
          push_digit(from_, digit);
          digits_ = true;
        } else if (c == '-' && digits_) {
          state_ = State::To;
          digits_ = false;
        } else {
          state_ = State::Bad;
        }
        break;
      case State::To:
        if (digit < 16) {
          push_digit(cur_to_, digit);
          digits_ = true;
        } else {
          state_ = digits_ ? State::Done : State::Bad;
        }
        break;
      case State::Done:
      case State::Bad:
        break;
    }
  }
  return found;
}

bool MapsScan::finish() {
  if (!found && (state_ != State::From || digits_)) end_line();
  return found;
}

usize lowest_from(usize to, usize last_to, usize stack_start, usize limit, usize page) {
  usize top = (stack_start & -page) + page;
  // Unsigned on purpose: a limit smaller than what lies above the top wraps to a huge size,
  // which the mapping below then bounds.
  usize size = limit - (to - top);
  size = size / page * page;
  if (size > top - last_to) size = top - last_to;
  return top - size;
}

namespace {

// The kernel's question about one mapping of the list (Linux 6.11 and later): the mapping
// that holds an address, or with COVERING_OR_NEXT the first one that ends above it.
struct MapQuery {
  u64 size;
  u64 query_flags;
  u64 query_addr;
  u64 vma_start;
  u64 vma_end;
  u64 vma_flags;
  u64 vma_page_size;
  u64 vma_offset;
  u64 inode;
  u32 dev_major;
  u32 dev_minor;
  u32 vma_name_size;
  u32 build_id_size;
  u64 vma_name_addr;
  u64 build_id_addr;
};
static_assert(sizeof(MapQuery) == 104 && __builtin_offsetof(MapQuery, vma_end) == 32);
// Read and write ('f', 17) with the record's size.
constexpr unsigned long MAP_QUERY = (3ul << 30) | (sizeof(MapQuery) << 16) | ('f' << 8) | 17;
constexpr u64 COVERING_OR_NEXT = 0x10;

struct Mapping {
  usize start, end;
};

Option<Mapping> query(int fd, usize address, u64 flags) {
  MapQuery q{};
  q.size = sizeof q;
  q.query_flags = flags;
  q.query_addr = address;
  if (::ioctl(fd, MAP_QUERY, &q) != 0) return None;
  return Mapping{usize(q.vma_start), usize(q.vma_end)};
}

// The range through a few one-mapping questions instead of the whole list: the holding
// mapping's end, and whether any mapping below it ends above the limit's bottom (it then
// bounds the range, and the highest one is found by stepping upwards). None when the
// kernel has no such question, or when the answer needs the whole list after all (a limit
// reaching below address 0, or many mappings just below the stack): the scan then decides.
constexpr int MAX_STEPS = 8;
Option<usize> lowest_by_query(int fd, usize start, usize limit, usize page) {
  Option<Mapping> stack = query(fd, start, 0);
  if (stack.is_none()) return None;
  usize top = (start & -page) + page;
  usize size = (limit - (stack->end - top)) / page * page;
  if (size >= top) return None;
  usize bottom = top - size;
  Option<Mapping> next = query(fd, bottom, COVERING_OR_NEXT);
  if (next.is_none()) return None;
  if (next->start >= stack->start) return bottom;  // nothing below the stack ends above bottom
  for (int step = 0; step < MAX_STEPS; ++step) {
    Option<Mapping> after = query(fd, next->end, COVERING_OR_NEXT);
    if (after.is_none()) return None;
    if (after->start >= stack->start) return next->end;
    next = after;
  }
  return None;
}

Option<usize> scan_fd(int fd, usize start, usize limit, usize page) {
  MapsScan scan{start};
  u8 buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      scan.finish();
      break;
    }
    if (scan.feed(buf, usize(n))) break;
  }
  if (!scan.found) return None;
  return lowest_from(scan.to, scan.last_to, start, limit, page);
}

Option<usize> lowest(usize page, bool may_query) {
  usize start = reinterpret_cast<usize>(__libc_stack_end);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return None;
  int fd;
  do fd = ::open64("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return None;
  usize soft = usize(limit.rlim_cur);
  Option<usize> result = may_query ? lowest_by_query(fd, start, soft, page) : None;
  if (result.is_none()) result = scan_fd(fd, start, soft, page);
  ::close(fd);
  return result;
}

}  // namespace

Option<usize> lowest_address(usize page) { return lowest(page, true); }

Option<usize> lowest_address_by_scan(usize page) { return lowest(page, false); }

}  // namespace quon::std::sys::pal::unix::stack_overflow::main_stack
