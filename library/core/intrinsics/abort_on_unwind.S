/* The no-unwind guard behind core::intrinsics::abort_on_unwind (see abort_on_unwind.h).

   void abort_on_unwind(void (*f)(void*), void* data, UnwindGuard kind)

   Same frame shape as the catch frame, plus ebx, which the landing pad needs as the GOT
   pointer to reach the panic entry points through the PLT. The landing pad never returns. */

#include "core/intrinsics/eh_frame.inc"

#define ABORT_ON_UNWIND _ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE

        QUON_EH_FUNCTION ABORT_ON_UNWIND, .Llsda, 1
        /* The library's own guard: compiled code emits guards of its own, so it stays out of
           the interface (the assembler's equivalent of a declaration without QUON_EXPORT). */
        .hidden ABORT_ON_UNWIND
        subl    $20, %esp
        movl    12(%ebp), %eax
        movl    %eax, (%esp)
.Lcall_begin:
        call    *8(%ebp)                /* f(data) */
.Lcall_end:
        QUON_EH_RETURN 1
.Llanding_pad:
        call    .Lpc
.Lpc:
        popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_+[.-.Lpc], %ebx
        cmpl    $1, 16(%ebp)            /* UnwindGuard::InCleanup */
        je      .Lin_cleanup
        call    _ZN4quon4core9panicking19panic_cannot_unwindEv@PLT
        ud2
.Lin_cleanup:
        call    _ZN4quon4core9panicking16panic_in_cleanupEv@PLT
        ud2
        QUON_EH_END ABORT_ON_UNWIND

/* As in the catch frame, the call of f is covered by a catch of anything, so every
   exception is stopped here in the search phase and the landing pad runs in the cleanup
   phase. */
        QUON_EH_CATCH_ALL_LSDA .Llsda, ABORT_ON_UNWIND, .Lcall_begin, .Lcall_end, .Llanding_pad
        QUON_EH_PERSONALITY_REF

        .section .note.GNU-stack,"",@progbits
