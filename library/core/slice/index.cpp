#include "core/slice/index.h"

#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::core::slice::index {

namespace {
constexpr Str START_PIECES[] = {"range start index "_s, " out of range for slice of length "_s};
constexpr Str ORDER_PIECES[] = {"slice index starts at "_s, " but ends at "_s};
constexpr Str END_PIECES[] = {"range end index "_s, " out of range for slice of length "_s};

[[noreturn]] void fail(const Str (&pieces)[2], const usize* a, const usize* b,
                       const Location* location) {
  fmt::FormatArgument args[] = {fmt::FormatArgument::from_value(a, fmt::num::display_usize),
                                fmt::FormatArgument::from_value(b, fmt::num::display_usize)};
  fmt::Arguments m = fmt::Arguments::new_v1(pieces, args);
  panicking::panic_fmt(&m, location);
}
}  // namespace

void slice_index_fail(usize start, usize end, usize len, const Location* location) {
  if (start > len) fail(START_PIECES, &start, &len, location);
  if (start > end) fail(ORDER_PIECES, &start, &end, location);
  fail(END_PIECES, &end, &len, location);
}

}  // namespace quon::core::slice::index
