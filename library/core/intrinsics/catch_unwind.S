/* The catch frame behind core::intrinsics::catch_unwind (see catch_unwind.h).

   i32 catch_unwind(void (*f)(void*), void* data, void (*catch_fn)(void*, void*))

   Frame: ebp-based, esp 16-byte aligned at both calls (the callees are ordinary C++).
   On the landing pad the unwinder has restored ebp and esp of this frame and put the
   exception object in eax (the selector in edx is not needed: there is one action). */

#include "core/intrinsics/eh_frame.inc"

#define CATCH_UNWIND _ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E

        QUON_EH_FUNCTION CATCH_UNWIND, .Llsda, 0
        subl    $24, %esp
        movl    12(%ebp), %eax
        movl    %eax, (%esp)
.Lcall_begin:
        call    *8(%ebp)                /* f(data) */
.Lcall_end:
        xorl    %eax, %eax
        QUON_EH_RETURN 0
.Llanding_pad:
        movl    12(%ebp), %ecx
        movl    %ecx, (%esp)
        movl    %eax, 4(%esp)
        call    *16(%ebp)               /* catch_fn(data, exception) */
        movl    $1, %eax
        leave
        .cfi_def_cfa %esp, 4
        .cfi_restore %ebp
        ret
        QUON_EH_END CATCH_UNWIND

/* The call of f is covered by the one record, whose action is a catch of anything. */
        QUON_EH_CATCH_ALL_LSDA .Llsda, CATCH_UNWIND, .Lcall_begin, .Lcall_end, .Llanding_pad
        QUON_EH_PERSONALITY_REF

        .section .note.GNU-stack,"",@progbits
