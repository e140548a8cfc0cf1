#include "std/sys/pal/unix/stack_overflow/main_stack.h"

#include <errno.h>
#include <fcntl.h>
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

Option<usize> lowest_address(usize page) {
  usize start = reinterpret_cast<usize>(__libc_stack_end);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return None;
  int fd;
  do fd = ::open64("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return None;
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
  ::close(fd);
  if (!scan.found) return None;
  return lowest_from(scan.to, scan.last_to, start, usize(limit.rlim_cur), page);
}

}  // namespace quon::std::sys::pal::unix::stack_overflow::main_stack
