// Host stand-in for core/panic/location.h (see ../../README.md).
#pragma once

#include "core/str.h"

namespace quon::core::panic {
struct Location {
  Str file;
  u32 line;
  u32 col;
};
}  // namespace quon::core::panic

namespace quon {
using core::panic::Location;
}

#define QUON_HERE QUON_HERE_IN(__FILE__)

// A published file at this source line.
#define QUON_HERE_IN(file)                                                    \
  ([]() -> const ::quon::Location* {                                          \
    static constexpr ::quon::Location loc{{file, sizeof(file) - 1}, __LINE__, 0}; \
    return &loc;                                                              \
  }())
