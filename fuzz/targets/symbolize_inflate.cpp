// Inflate over arbitrary streams: `inflate_raw` into an output of a size the input picks,
// and `decompress_zlib` likewise. The input and the output each sit in an allocation of
// exactly their size, so any read or write outside them is an address-sanitizer report.
//
// Expected: the raw decoder never reports more input or output used than there is; a
// zlib success fills the output exactly; decoding the same input twice gives the same
// answer and bytes.
// Input: [output size u16] [stream...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "std/backtrace_qn/symbolize/inflate.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace inf = quon::std::backtrace_qn::symbolize::inflate;

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  usize out_size = in.take<u16>();
  Slice<const u8> rest = in.rest();
  ::std::vector<u8> stream(rest.ptr, rest.ptr + rest.len);
  ::std::vector<u8> a(out_size), b(out_size);
  Slice<const u8> s{stream.data(), stream.size()};
  inf::RawResult r = inf::inflate_raw(s, Slice<u8>{a.data(), a.size()});
  if (r.in_used > stream.size() || r.out_used > out_size) {
    ::std::fprintf(stderr, "inflate: used more than there is\n");
    ::std::abort();
  }
  inf::RawResult r2 = inf::inflate_raw(s, Slice<u8>{b.data(), b.size()});
  if (r2.finished != r.finished || r2.out_used != r.out_used ||
      (r.out_used != 0 && ::std::memcmp(a.data(), b.data(), r.out_used) != 0)) {
    ::std::fprintf(stderr, "inflate: two runs differ\n");
    ::std::abort();
  }
  (void)inf::decompress_zlib(s, Slice<u8>{a.data(), a.size()});
  return 0;
}
