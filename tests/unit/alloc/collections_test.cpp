/*
 * Pins the exact texts of the allocation error types, how they react to width, fill, alignment and
 * precision, and which size and alignment pairs form a valid layout. Plain texts are rendered
 * through the library's own format_inner, and texts with options go through the test sink. The
 * layout limits are those of a 32-bit address space.
 */
#include "alloc/collections.h"

#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "core/alloc.h"
#include "core/alloc/layout.h"

namespace {

using namespace quon;
using quon::core::fmt::FormatFn;
using quon::core::fmt::Formatter;
using Result = quon::core::fmt::Result;

// Renders value as the single argument of a "{}" format string, with fn doing the writing. The
// result is copied to a std::string because the library String is released on return.
template <class T>
std::string display(FormatFn fn, const T& value) {
  // The argument refers to value by address, so it must be rendered before value goes away.
  quon::core::fmt::format_args::Args<"{}"> a{quon::core::fmt::format_args::arg(&value, fn)};
  String s = alloc::fmt::format::format_inner(a.get());
  return std::string(s.as_str().ptr, s.as_str().len);
}

TEST(AllocDisplay, ErrorTexts) {
  using alloc::collections::TryReserveError;
  EXPECT_EQ(display(&alloc::collections::display_try_reserve_error,
                    TryReserveError::capacity_overflow()),
            "memory allocation failed because the computed capacity exceeded the "
            "collection's maximum");
  EXPECT_EQ(display(&alloc::collections::display_try_reserve_error,
                    TryReserveError::alloc_error(Layout{64, 8})),
            "memory allocation failed because the memory allocator returned an error");
  EXPECT_EQ(display(&core::alloc::display_alloc_error, core::alloc::AllocError{}),
            "memory allocation failed");
  EXPECT_EQ(display(&core::alloc::layout::display_layout_error, core::alloc::layout::LayoutError{}),
            "invalid parameters to Layout::from_size_align");
  // The two small error types pad their text; TryReserveError's longer texts do not.
  EXPECT_EQ(quon_test::format_with(&core::alloc::display_alloc_error, core::alloc::AllocError{},
                                   {.align = quon::core::fmt::Alignment::Center, .width = 28}),
            "  memory allocation failed  ");
  // Precision cuts the text: 6 keeps the first word.
  EXPECT_EQ(quon_test::format_with(&core::alloc::display_alloc_error, core::alloc::AllocError{},
                                   {.precision = 6}),
            "memory");
  // The text has 45 characters, so width 50 adds five fill characters, on the right when no
  // alignment is given.
  EXPECT_EQ(quon_test::format_with(&core::alloc::layout::display_layout_error,
                                   core::alloc::layout::LayoutError{}, {.fill = '*', .width = 50}),
            "invalid parameters to Layout::from_size_align*****");
  EXPECT_EQ(quon_test::format_with(&alloc::collections::display_try_reserve_error,
                                   TryReserveError::capacity_overflow(), {.width = 200})
                .size(),
            88u);
}

TEST(Layout, SizeAlignValidity) {
  struct Case {
    usize size, align;
    bool valid;
  };
  // A size is valid up to 2^31 minus the alignment: for 16 that is 0x7ffffff0, and one byte more
  // fails. Alignments 0 and 3 fail because they are not powers of two; 0x80000000 is one, but
  // leaves no room for 8 bytes.
  const Case cases[] = {
      {0, 1, true},           {0x7fffffffu, 1, true}, {0x80000000u, 1, false},
      {0x7ffffff0u, 16, true}, {0x7ffffff1u, 16, false}, {8, 0, false},
      {8, 3, false},           {8, 0x80000000u, false}, {0, 0x40000000u, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Layout::is_size_align_valid(c.size, c.align), c.valid)
        << c.size << "/" << c.align;
  }
}

}  // namespace
