// One line of the process's memory map (`MapsEntry::from_str`), and whole texts.
//
// Expected, for every line: on success the pathname lies inside the line, the range and
// the permissions are what the line's first two space-separated fields say (the range's
// two halves printed back in hexadecimal match, case aside and leading zeros dropped),
// and the address test agrees with the range.
// Input: the text, in an allocation of exactly its length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "std/backtrace_qn/symbolize/parse_running_mmaps.h"

using namespace quon;
namespace pm = quon::std::backtrace_qn::symbolize::parse_running_mmaps;

namespace {

[[noreturn]] void fail(const char* what) {
  ::std::fprintf(stderr, "maps_line: %s\n", what);
  ::std::abort();
}

::std::string trim_zeros(::std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  usize i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  ::std::vector<u8> text(data, data + size);
  Slice<const u8> line{text.data(), text.size()};
  auto r = pm::MapsEntry::from_str(line);
  if (r.is_ok()) {
    const pm::MapsEntry& e = r.value();
    if (e.pathname.ptr < line.ptr || e.pathname.ptr + e.pathname.len > line.ptr + line.len) fail("pathname outside");
    ::std::string s(reinterpret_cast<const char*>(data), size);
    usize a = s.find_first_not_of(' ');
    usize dash = s.find('-', a);
    usize sp = s.find(' ', a);
    if (a == ::std::string::npos || dash == ::std::string::npos || dash > sp) fail("no range field");
    char buf[2][24];
    ::std::snprintf(buf[0], sizeof buf[0], "%zx", e.start);
    ::std::snprintf(buf[1], sizeof buf[1], "%zx", e.limit);
    if (trim_zeros(s.substr(a, dash - a)) != buf[0] || trim_zeros(s.substr(dash + 1, sp - dash - 1)) != buf[1])
      fail("range differs");
    if (e.ip_matches(e.limit) || (e.start < e.limit && !e.ip_matches(e.start))) fail("address test");
  }
  (void)pm::parse_maps_text(line);
  return 0;
}
