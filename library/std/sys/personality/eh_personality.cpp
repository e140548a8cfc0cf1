/*
 * Turns the action that the exception table gives for a frame into the reason code the unwinder
 * acts on. Both phases repeat the same table lookup and keep nothing between calls, so the action
 * flags alone decide how the result is read. The search phase only reports and leaves the context
 * untouched; the other phase redirects the frame into its landing pad through install.
 */
#include "std/sys/personality/eh_personality.h"

#include "std/sys/personality/lsda.h"

using namespace quon;
using namespace quon::std::sys::personality;
namespace unwind = quon::std::sys::pal::unix::unwind;
using quon::core::result::Result;
using lsda::EHAction;
using lsda::EHActionKind;
using lsda::EHContext;

namespace {

// The one version of the personality interface this routine speaks.
constexpr i32 PERSONALITY_VERSION = 1;

core::result::Result<EHAction, Unit> find_eh_action(unwind::UnwindContext* context) {
  const u8* lsda = static_cast<const u8*>(_Unwind_GetLanguageSpecificData(context));
  int ip_before_insn = 0;
  // A call occupying 0x10 to 0x14 returns to 0x15, which may already belong to the next record;
  // 0x14 still matches the call's own.
  usize ip = _Unwind_GetIPInfo(context, &ip_before_insn);
  // A return address points after the call; step back into the call instruction so the
  // IP falls inside the call site's range. Signal frames already point at the faulting
  // instruction.
  if (ip_before_insn == 0) ip -= 1;
  EHContext ctx{ip, _Unwind_GetRegionStart(context), _Unwind_GetTextRelBase(context),
                _Unwind_GetDataRelBase(context)};
  return lsda::find_eh_action(lsda, ctx);
}

unwind::ReasonCode install(unwind::UnwindException* exception, unwind::UnwindContext* context,
                           usize landing_pad) {
  _Unwind_SetGR(context, unwind::UNWIND_DATA_REG[0], reinterpret_cast<usize>(exception));
  // The edits to the context take effect when the unwinder resumes the frame on INSTALL_CONTEXT.
  _Unwind_SetGR(context, unwind::UNWIND_DATA_REG[1], 0);
  _Unwind_SetIP(context, landing_pad);
  return unwind::INSTALL_CONTEXT;
}

}  // namespace

extern "C" unwind::ReasonCode quon_eh_personality(i32 version, unwind::Action actions,
                                                   unwind::ExceptionClass,
                                                   unwind::UnwindException* exception,
                                                   unwind::UnwindContext* context) {
  if (version != PERSONALITY_VERSION) return unwind::FATAL_PHASE1_ERROR;
  core::result::Result<EHAction, Unit> found = find_eh_action(context);
  if (found.is_err()) return unwind::FATAL_PHASE1_ERROR;
  EHAction action = found.value();

  if (actions & unwind::SEARCH_PHASE) {
    switch (action.kind) {
      case EHActionKind::None:
      // A cleanup does not stop the exception, so the search goes on past it; its landing pad runs
      // in the second phase.
      case EHActionKind::Cleanup:
        return unwind::CONTINUE_UNWIND;
      case EHActionKind::Catch:
      case EHActionKind::Filter:
        return unwind::HANDLER_FOUND;
      case EHActionKind::Terminate:
        return unwind::FATAL_PHASE1_ERROR;
    }
  } else {
    switch (action.kind) {
      case EHActionKind::None:
        return unwind::CONTINUE_UNWIND;
      // A forced unwind (thread cancellation) is not stopped by a filter.
      case EHActionKind::Filter:
        if (actions & unwind::FORCE_UNWIND) return unwind::CONTINUE_UNWIND;
        return install(exception, context, action.landing_pad);
      case EHActionKind::Cleanup:
      case EHActionKind::Catch:
        return install(exception, context, action.landing_pad);
      // A forced unwind has no search phase, so it first meets a terminating frame here.
      case EHActionKind::Terminate:
        return unwind::FATAL_PHASE2_ERROR;
    }
  }
  // Both switches return for each enumerator, so only a kind outside the enum gets here.
  return unwind::FATAL_PHASE1_ERROR;
}
