// The scan of the kernel's mapping list for the main thread's stack: `MapsScan` fed the
// text in chunks of one size against a plain reading written out here.
//
// Expected: lines split at '\n' (the last one may lack it); a line counts when it starts
// with one or more hexadecimal digits, '-', one or more hexadecimal digits, the values
// saturating at the largest address; the first counted line whose [start, end) holds the
// address is found; the end of the last counted line before it is `last_to` (0 for none).
// Input: 4 bytes of address (little-endian), 1 byte of chunk size (0 means all at once),
// then the text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "std/sys/pal/unix/stack_overflow/main_stack.h"

using namespace quon;
namespace ms = quon::std::sys::pal::unix::stack_overflow::main_stack;

namespace {

[[noreturn]] void fail(const char* what) {
  ::std::fprintf(stderr, "maps_scan: %s\n", what);
  ::std::abort();
}

int hex(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a hexadecimal number at l[*i]; false without a digit.
bool number(const u8* l, usize n, usize* i, usize* out) {
  usize v = 0, start = *i;
  for (; *i < n && hex(l[*i]) >= 0; ++*i) {
    unsigned long long w = (unsigned long long)v * 16 + unsigned(hex(l[*i]));
    v = w > 0xffffffffull ? ~usize(0) : usize(w);
  }
  *out = v;
  return *i > start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  if (size < 5) return 0;
  usize address =
      usize(data[0]) | usize(data[1]) << 8 | usize(data[2]) << 16 | usize(data[3]) << 24;
  usize chunk = data[4];
  const u8* t = data + 5;
  usize n = size - 5;

  bool found = false;
  usize to = 0, last_to = 0;
  for (usize start = 0; start < n && !found;) {
    const u8* nl = static_cast<const u8*>(::std::memchr(t + start, '\n', n - start));
    usize end = nl != nullptr ? usize(nl - t) : n;
    const u8* l = t + start;
    usize len = end - start, i = 0, a = 0, b = 0;
    if (number(l, len, &i, &a) && i < len && l[i] == '-' && (++i, number(l, len, &i, &b))) {
      if (a <= address && address < b) {
        found = true;
        to = b;
      } else {
        last_to = b;
      }
    }
    start = end + 1;
  }

  ms::MapsScan scan(address);
  if (chunk == 0) {
    scan.feed(t, n);
  } else {
    for (usize i = 0; i < n && !scan.found; i += chunk)
      scan.feed(t + i, n - i < chunk ? n - i : chunk);
  }
  scan.finish();
  if (scan.found != found) fail("found disagrees");
  if (found && scan.to != to) fail("another end for the holding mapping");
  if (scan.last_to != last_to) fail("another end for the mapping below");
  return 0;
}
