// The panic of `Result`'s unwrapping: the caller's text, then the error in its Debug form.
//
//   core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value"_s,
//                               DynRef<fmt::FmtVTable>{&err, &ERR_DEBUG}, QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/dynamic.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"
#include "core/str.h"

namespace quon::core::result {

// "{}: {:?}" with the text and the error in debug form.
[[noreturn, gnu::cold]] QUON_EXPORT void unwrap_failed(Str message, DynRef<fmt::FmtVTable> error,
                                           const Location* location);

}  // namespace quon::core::result
