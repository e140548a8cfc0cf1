// Platform start-up of a Quon process, run once on the first thread before the program's
// main: repair closed standard descriptors, apply the SIGPIPE policy the program was
// compiled with, install stack-overflow detection, and store the arguments.
//
// A closed descriptor 0, 1 or 2 is reopened on "/dev/null" so that a file the program
// opens later can never silently become its standard input, output or error. Failure to
// repair one ends the process by `abort` without a message (standard error may be the
// missing descriptor).
//
//   std::sys::pal::unix::init(argc, argv, sigpipe::DEFAULT);
#pragma once

#include <atomic>

#include "core/types.h"

namespace quon::std::sys::pal::unix {

// The SIGPIPE policy values compiled programs pass to start-up.
namespace sigpipe {
inline constexpr u8 DEFAULT = 0;         // ignore SIGPIPE: writes to a closed pipe fail with EPIPE
inline constexpr u8 INHERIT = 1;         // keep whatever disposition the parent left
inline constexpr u8 SIG_IGNORE = 2;      // ignore, chosen explicitly
inline constexpr u8 SIG_DEFAULT = 3;     // default action: a broken pipe kills the process
}  // namespace sigpipe

// True when the program chose a SIGPIPE policy explicitly (values 1 to 3): child processes
// then keep the disposition they inherit. Otherwise spawning resets the child's SIGPIPE to
// its default action, undoing the ignore that start-up set for this process only.
extern constinit ::std::atomic<bool> ON_BROKEN_PIPE_FLAG_USED;

bool on_broken_pipe_flag_used();

// Descriptor repair, SIGPIPE policy, stack-overflow handlers, arguments; in that order.
// An invalid `sigpipe_policy` panics.
void init(isize argc, const u8* const* argv, u8 sigpipe_policy);

// The first step alone: reopen closed descriptors 0, 1 and 2 on "/dev/null".
void sanitize_standard_fds();

}  // namespace quon::std::sys::pal::unix
