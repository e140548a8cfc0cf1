// Decompression of DEFLATE streams and of zlib-wrapped ones, into an output buffer of a
// size known in advance (debug sections state their uncompressed size). Pure: no heap, no
// OS; every read of the input and every write of the output is bounds-checked, so corrupt
// input only fails.
//
// `inflate_raw` decodes blocks until the final one ends, the input runs out, or the output
// would overflow; it reports how much of each it used and whether the stream ended.
// `decompress_zlib` also checks the two-byte header (method 8, window at most 32 KiB, the
// check bits, no preset dictionary) and the Adler-32 of the output, and succeeds only when
// the stream ended exactly at the end of the input and filled the output exactly.
//
//   u8 out[n];
//   if (decompress_zlib(Slice<const u8>{in, in_len}, Slice<u8>{out, n})) use(out);
#pragma once

#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize::inflate {

struct RawResult {
  bool finished;  // the final block ended
  bool error;     // the data is malformed or the output too small
  usize in_used;
  usize out_used;
};

RawResult inflate_raw(Slice<const u8> in, Slice<u8> out);

u32 adler32(Slice<const u8> data);

bool decompress_zlib(Slice<const u8> in, Slice<u8> out);

}  // namespace quon::std::backtrace_qn::symbolize::inflate
