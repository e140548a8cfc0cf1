// The errors of a channel's receiving side, ahead of the channels themselves: each is a
// plain value that says why a receive gave nothing, with a fixed Display text.
//
//   RecvError   every sender is gone and nothing is left to receive
//   TryRecvError::Empty / ::Disconnected       a non-blocking receive found nothing
//   RecvTimeoutError::Timeout / ::Disconnected a timed receive found nothing
//
//   FormatArgument a = FormatArgument::from_value(&e, &mpsc::display_try_recv_error);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::std::sync::mpsc {

struct RecvError {};

enum class TryRecvError : u8 { Empty, Disconnected };

enum class RecvTimeoutError : u8 { Timeout, Disconnected };

// Display pads the error's text; Debug writes the type or variant name ("RecvError",
// "Empty", "Disconnected", "Timeout").
QUON_EXPORT core::fmt::Result display_recv_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_recv_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_try_recv_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_try_recv_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_recv_timeout_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_recv_timeout_error(const void* e, core::fmt::Formatter* f);

}  // namespace quon::std::sync::mpsc
