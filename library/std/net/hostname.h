// The machine's host name, as the kernel reports it (any bytes).
//
//   io::Result<OsString> h = hostname::hostname();
//   if (h.is_ok()) use(h.value().as_os_str());
//   // OutOfMemory when the buffer for the name cannot be allocated
#pragma once

#include "core/export.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"

namespace quon::std::net::hostname {

QUON_EXPORT io::Result<ffi::os_str::OsString> hostname();

}  // namespace quon::std::net::hostname
