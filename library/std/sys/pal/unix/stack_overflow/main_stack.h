// The main thread's stack range, found the way the C library's thread-attribute query
// finds it, for less: the kernel's mapping list is read with raw reads into a buffer on the
// stack and scanned as it streams in, instead of through a buffered file line by line; and
// where the kernel answers questions about single mappings, it is not read at all.
//
// The range is the C library's exactly: its top is the page above the loader's record of
// where the stack started; its size is the soft RLIMIT_STACK less what lies between that
// top and the end of the stack's mapping, rounded down to pages, and never more than the
// distance down to the mapping below. `MapsScan` is the scanner alone (bytes in, the
// stack's mapping and the end of the one below out), so any chunking of the text gives
// the same answer.
//
//   Option<usize> lowest = main_stack::lowest_address(page);   // None: no mapping list
//   MapsScan scan{address};  scan.feed(bytes, n);  if (scan.found) use(scan.to, scan.last_to);
#pragma once

#include "core/option.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::stack_overflow::main_stack {

// Streams "/proc/self/maps" text and stops at the first mapping [from, to) that holds
// `address`. A line counts when it starts with "<hex>-<hex>"; other lines are skipped and
// do not move `last_to`. A value too large for an address saturates.
struct MapsScan {
  explicit MapsScan(usize held) : address(held) {}

  usize address;
  // The end of the last counted mapping before the current line (0 before any).
  usize last_to = 0;
  // Once found: the holding mapping's end.
  usize to = 0;
  bool found = false;

  // Feeds the next n bytes; true once the mapping is found (later bytes are ignored).
  bool feed(const u8* bytes, usize n);
  // The end of the text: a last line without its newline still counts. True once found.
  bool finish();

 private:
  // Reading the start, reading the end, or skipping the rest of a counted (Done) or
  // malformed (Bad) line.
  enum class State : u8 { From, To, Done, Bad };
  State state_ = State::From;
  bool digits_ = false;  // the current field has at least one digit
  usize from_ = 0, cur_to_ = 0;
  void end_line();
};

// The lowest address of the range, from the mapping's end, the end of the one below, the
// loader's stack start, the soft stack limit and the page size: the C library's arithmetic.
usize lowest_from(usize to, usize last_to, usize stack_start, usize limit, usize page);

// The main thread's lowest stack address as the C library's query reports it; None when
// the mapping list cannot be read or holds no mapping with the stack start. Call it on the
// main thread only: threads the library starts ask the C library. Where the kernel answers
// questions about single mappings, two or three of those replace the reading of the list.
Option<usize> lowest_address(usize page);
// The same from the whole list, never through single-mapping questions.
Option<usize> lowest_address_by_scan(usize page);

}  // namespace quon::std::sys::pal::unix::stack_overflow::main_stack
