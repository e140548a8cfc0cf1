// Host stand-in for core/panicking.h (see ../README.md): the one entry point the `Once`
// core calls. The race build has no unwinding runtime; once_stress.cpp defines it to
// report and abort, and its scenarios never poison a cell.
#pragma once

#include "core/panic/location.h"

namespace quon::core::panicking {
[[noreturn]] void panic(Str message, const Location* location);
}  // namespace quon::core::panicking
