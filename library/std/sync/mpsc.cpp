/*
 * Turns the receive errors into text: Display goes through pad, Debug through write_str, and the
 * value arrives as an untyped pointer that each formatter casts back or ignores.
 */
#include "std/sync/mpsc.h"

namespace quon::std::sync::mpsc {

namespace {
// Shared by RecvError and TryRecvError::Disconnected, so an edit here changes both messages.
constexpr Str CLOSED = "receiving on a closed channel"_s;
constexpr Str EMPTY = "receiving on an empty channel"_s;
constexpr Str TIMED_OUT = "timed out waiting on channel"_s;
constexpr Str SENDERS_GONE = "channel is empty and sending half is closed"_s;
}  // namespace

core::fmt::Result display_recv_error(const void*, core::fmt::Formatter* f) {
  return f->pad(CLOSED);
}

core::fmt::Result debug_recv_error(const void*, core::fmt::Formatter* f) {
  return f->write_str("RecvError"_s);
}

// The caller must pass a TryRecvError, since void* hides a mix-up: a RecvTimeoutError::Timeout is
// also 0 and would print the EMPTY text.
core::fmt::Result display_try_recv_error(const void* e, core::fmt::Formatter* f) {
  return f->pad(*static_cast<const TryRecvError*>(e) == TryRecvError::Empty ? EMPTY : CLOSED);
}

core::fmt::Result debug_try_recv_error(const void* e, core::fmt::Formatter* f) {
  return f->write_str(*static_cast<const TryRecvError*>(e) == TryRecvError::Empty
                          ? "Empty"_s
                          : "Disconnected"_s);
}

// Anything but Timeout prints as disconnected, so a new enumerator needs its own case here and in
// the Debug twin.
core::fmt::Result display_recv_timeout_error(const void* e, core::fmt::Formatter* f) {
  return f->pad(*static_cast<const RecvTimeoutError*>(e) == RecvTimeoutError::Timeout
                    ? TIMED_OUT
                    : SENDERS_GONE);
}

core::fmt::Result debug_recv_timeout_error(const void* e, core::fmt::Formatter* f) {
  return f->write_str(*static_cast<const RecvTimeoutError*>(e) == RecvTimeoutError::Timeout
                          ? "Timeout"_s
                          : "Disconnected"_s);
}

}  // namespace quon::std::sync::mpsc
