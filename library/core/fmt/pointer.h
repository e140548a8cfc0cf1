// Pointer formatting: a machine address as "0x" and lower-case hexadecimal, for the Pointer
// trait and for Debug of raw pointers. With the alternate flag the address is zero-padded
// to the full 8 digits ("0x00001234") unless a width is given; the formatter's options are
// restored afterwards whatever the sink did.
//
//   const void* p = &x;
//   FormatArgument a = FormatArgument::from_value(&p, &core::fmt::pointer_ptr);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::fmt {

QUON_EXPORT Result pointer_fmt_inner(usize address, Formatter* f);
// Pointer and Debug of a raw pointer (the value is the pointer itself).
QUON_EXPORT Result pointer_ptr(const void* p /* const void** */, Formatter* f);
QUON_EXPORT Result debug_ptr(const void* p /* const void** */, Formatter* f);

}  // namespace quon::core::fmt
