// `Location`: the source position a panic reports, fixed at compile time.
//
// Panicking functions that track their caller receive the caller's `Location`; library
// code that panics on its own behalf names its own with `QUON_HERE`. A panic whose place
// is part of the interface (programs may match its whole report) names that place instead:
// a `constexpr Location` beside the panic with the file, line and column as published, or,
// where only the file is published, `QUON_HERE_IN(file)`. Its Display is "file:line:col"
// (`location::display_location`).
//
//   core::panicking::panic("attempt to add with overflow"_s, QUON_HERE);
#pragma once

#include "core/fmt/traits.h"
#include <cstddef>
#include <source_location>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::panic {

struct Location {
  Str file;
  u32 line;
  u32 col;
};
static_assert(sizeof(Location) == 16);
static_assert(offsetof(Location, file) == 0 && offsetof(Location, line) == 8 &&
              offsetof(Location, col) == 12);
static_assert(::std::is_trivially_copyable_v<Location>);

}  // namespace quon::core::panic

namespace quon::core::panic::location {
// Display of a `Location`: "{}:{}:{}" with file, line and column in decimal.
QUON_EXPORT fmt::Result display_location(const void* loc /* Location* */, fmt::Formatter* f);
}  // namespace quon::core::panic::location

namespace quon {
using core::panic::Location;
}

// The column of the macro's use. g++ answers through `source_location`; the clang of the
// fuzz build has no `source_location` in these standard headers, but a column builtin.
#if defined(__clang__) && !__has_builtin(__builtin_source_location)
#define QUON_COLUMN_ __builtin_COLUMN()
#else
#define QUON_COLUMN_ ::std::source_location::current().column()
#endif

// A pointer to a static `Location` of this source line. The build maps source paths to
// repository-relative ones ("library/core/...").
#define QUON_HERE QUON_HERE_IN(__FILE__)

// The same for a panic whose file is published while its line and column are not: the
// published file (a string literal), at this source line and column.
#define QUON_HERE_IN(file)                                                               \
  ([]() -> const ::quon::core::panic::Location* {                                        \
    static constexpr ::quon::core::panic::Location loc{                                  \
        ::quon::Str{file, sizeof(file) - 1}, __LINE__, QUON_COLUMN_};                     \
    return &loc;                                                                         \
  }())

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::core::panic::Location, &quon::core::panic::location::display_location)
