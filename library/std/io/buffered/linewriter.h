// `LineWriter<W>`: a buffered writer that pushes out every completed line at once (the
// policy is `LineWriterShim`'s); what follows the last newline waits in the buffer.
// `LineWriter::new` buffers 1024 bytes.
//
//   LineWriter<PipeWriter> out(static_cast<PipeWriter&&>(w));
//   write::write_all(out, "one\ntwo"_bytes);   // "one\n" is written, "two" buffered
#pragma once

#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/buffered/linewritershim.h"
#include "std/io/error.h"

namespace quon::std::io::buffered::linewriter {

using bufwriter::BufWriter;
using linewritershim::LineWriterShim;
using write::IoSlice;

inline constexpr usize LINE_WRITER_CAPACITY = 1024;

template <class W>
class LineWriter {
 public:
  explicit LineWriter(W inner) : inner_(LINE_WRITER_CAPACITY, static_cast<W&&>(inner)) {}
  LineWriter(usize capacity, W inner) : inner_(capacity, static_cast<W&&>(inner)) {}

  const W& get_ref() const { return inner_.get_ref(); }
  W& get_mut() { return inner_.get_mut(); }
  Slice<const u8> buffer() const { return inner_.buffer(); }

  Result<usize> write(Slice<const u8> data) { return LineWriterShim<W>(inner_).write(data); }
  Result<Unit> write_all(Slice<const u8> data) { return LineWriterShim<W>(inner_).write_all(data); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) { return LineWriterShim<W>(inner_).write_vectored(bufs); }
  bool is_write_vectored() { return inner_.is_write_vectored(); }
  Result<Unit> flush() { return LineWriterShim<W>(inner_).flush(); }

  // Flushes the buffer, then gives the writer back (or this writer's buffer and the error).
  core::result::Result<W, bufwriter::IntoInnerError<BufWriter<W>>> into_inner() { return inner_.into_inner(); }

 private:
  BufWriter<W> inner_;
};

}  // namespace quon::std::io::buffered::linewriter
