/*
 * Picks one of three messages for a bad range and panics with it; the order of the tests decides
 * which bound is blamed.
 */
#include "core/slice/index.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::core::slice::index {

namespace {
using fmt::format_args::Literal;

constexpr Literal START{"range start index {} out of range for slice of length {}"};
constexpr Literal ORDER{"slice index starts at {} but ends at {}"};
constexpr Literal END{"range end index {} out of range for slice of length {}"};

template <Literal MESSAGE>
[[noreturn]] void fail(usize a, usize b, const Location* location) {
  using fmt::format_args::arg;
  fmt::format_args::Args<MESSAGE> m{arg(&a, fmt::num::display_usize),
                                    arg(&b, fmt::num::display_usize)};
  panicking::panic_fmt(m.get(), location);
}
}  // namespace

void slice_index_fail(usize start, usize end, usize len, const Location* location) {
  // With length 5, 7..9 reports start 7, 4..2 the order, and 2..9 end 9.
  if (start > len) fail<START>(start, len, location);
  if (start > end) fail<ORDER>(start, end, location);
  // Nothing is tested here: the caller must already know the range is bad.
  fail<END>(end, len, location);
}

}  // namespace quon::core::slice::index
