// The reader of a function's exception table (its language-specific data area, LSDA):
// does this frame have a cleanup or a catch for the IP at which the exception passes?
//
// Independent of the unwinder: the caller supplies the frame facts in an `EHContext`
// (the unwind glue in eh_personality.cpp fills it from the unwinder's context; tests
// fill it by hand over byte arrays). Quon does not match exception types, so the type table is
// never read: a positive type filter is a catch of anything, a negative one a filter.
// Every malformed or unsupported encoding is an error (the personality routine turns it
// into a fatal phase-1 error). Reads stay inside the parts whose end the table gives: a
// call-site record must end inside the call-site table, and an action record before the
// type table's base when there is one; lengths and indices that leave the address space
// are errors too. The type table's base bounds only the reads of action records: a
// cleanup record (action entry 0) reads none and is answered even when that base lies
// before the action table or outside the address space, where every action read fails. The header itself, and the action table of a table without a type
// table, have no known end and are read as they are.
//
//   EHContext ctx{ip - 1, func_start, text_base, data_base};
//   core::result::Result<EHAction, Unit> a = find_eh_action(lsda, ctx);
//   if (a.is_ok() && a.value().kind == EHActionKind::Catch) ... a.value().landing_pad
#pragma once

#include "core/option.h"
#include "core/result.h"
#include "core/types.h"

namespace quon::std::sys::personality::lsda {

// The frame facts the table is interpreted against. `ip` already points inside the
// call instruction (the caller subtracted 1 from a return address).
struct EHContext {
  usize ip;
  usize func_start;
  usize text_start;  // 0: text-relative values are read as absolute
  usize data_start;  // 0: data-relative values are read as absolute
};

enum class EHActionKind : u8 {
  None,       // no cleanup, no handler
  Cleanup,    // run the landing pad, then continue unwinding
  Catch,      // the landing pad stops the exception
  Filter,     // an exception filter; forced unwinds pass it
  Terminate,  // the exception must not leave this frame
};

struct EHAction {
  EHActionKind kind;
  usize landing_pad;  // meaningful for Cleanup, Catch and Filter
  bool operator==(const EHAction&) const = default;
};

// The action for `ctx.ip` in the table at `lsda` (null: no table, None).
core::result::Result<EHAction, Unit> find_eh_action(const u8* lsda, const EHContext& ctx);

// The action of a covering call-site record: entry 0 is a cleanup; otherwise the first
// action record (at action_table + entry - 1) holds the type filter that decides. The
// record must end before `action_end` (the type table's base) unless that is null.
core::result::Result<EHAction, Unit> interpret_cs_action(const u8* action_table, u64 cs_action_entry,
                                           usize landing_pad, const u8* action_end = nullptr);

}  // namespace quon::std::sys::personality::lsda
