#include "std/io/buffered/bufwriter.h"

namespace quon::std::io::buffered::bufwriter {

core::fmt::Result display_writer_panicked(const void*, core::fmt::Formatter* f) {
  return f->write_str("BufWriter inner writer panicked, what data remains unwritten is not known"_s);
}

}  // namespace quon::std::io::buffered::bufwriter
