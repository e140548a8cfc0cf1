/* Test frames with hand-written exception tables; see frames.h. All share one shape:
   ebp frame, ebx saved (the cleanup pad needs it for the PLT), f(data) called at
   .Lcall_\name, 0 returned when f returns. */

#include "core/intrinsics/eh_frame.inc"

        .macro FRAME name, lsda
        QUON_EH_FUNCTION \name, \lsda, 1
        subl    $20, %esp
        movl    12(%ebp), %eax
        movl    %eax, (%esp)
.Lcall_\name:
        call    *8(%ebp)
.Lcall_end_\name:
        xorl    %eax, %eax
.Lreturn_\name:
        QUON_EH_RETURN 1
/* Landing pad: record count, eax and edx in *rec. */
.Lpad_\name:
        movl    16(%ebp), %ecx
        incl    (%ecx)
        movl    %eax, 4(%ecx)
        movl    %edx, 8(%ecx)
        .endm

/* Cleanup: resume unwinding with the exception the pad received. */
        FRAME quon_test_cleanup_frame, .Llsda_cleanup
        movl    %eax, (%esp)
        call    .Lpc_cleanup
.Lpc_cleanup:
        popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_+[.-.Lpc_cleanup], %ebx
.Lresume:
        call    _Unwind_Resume@PLT
.Lresume_end:
        ud2
        QUON_EH_END quon_test_cleanup_frame

/* Filter: the pad is a handler and returns 1. */
        FRAME quon_test_filter_frame, .Llsda_filter
        movl    $1, %eax
        jmp     .Lreturn_quon_test_filter_frame
        QUON_EH_END quon_test_filter_frame

        FRAME quon_test_uncovered_frame, .Llsda_uncovered
        ud2
        QUON_EH_END quon_test_uncovered_frame

        FRAME quon_test_malformed_frame, .Llsda_malformed
        ud2
        QUON_EH_END quon_test_malformed_frame

        FRAME quon_test_no_table_frame,
        ud2
        QUON_EH_END quon_test_no_table_frame

        .section .gcc_except_table,"a",@progbits
.Llsda_cleanup:
        .byte   0xff, 0xff, 0x01
        .uleb128 .Lcs_cleanup_end - .Lcs_cleanup
.Lcs_cleanup:
        .uleb128 .Lcall_quon_test_cleanup_frame - quon_test_cleanup_frame
        .uleb128 .Lcall_end_quon_test_cleanup_frame - .Lcall_quon_test_cleanup_frame
        .uleb128 .Lpad_quon_test_cleanup_frame - quon_test_cleanup_frame
        .uleb128 0                      /* cleanup */
        /* The resume call unwinds on through this frame: covered, no landing pad. */
        .uleb128 .Lresume - quon_test_cleanup_frame
        .uleb128 .Lresume_end - .Lresume
        .uleb128 0
        .uleb128 0
.Lcs_cleanup_end:

.Llsda_filter:
        .byte   0xff, 0xff, 0x01
        .uleb128 .Lcs_filter_end - .Lcs_filter
.Lcs_filter:
        .uleb128 .Lcall_quon_test_filter_frame - quon_test_filter_frame
        .uleb128 .Lcall_end_quon_test_filter_frame - .Lcall_quon_test_filter_frame
        .uleb128 .Lpad_quon_test_filter_frame - quon_test_filter_frame
        .uleb128 1                      /* action entry 1 */
.Lcs_filter_end:
        .sleb128 -1                     /* type filter -1 */
        .sleb128 0

/* One record over the first byte (the push) only; the call is not covered. */
.Llsda_uncovered:
        .byte   0xff, 0xff, 0x01
        .uleb128 4
        .uleb128 0, 1, 0, 0

/* Call-site format 5 does not exist. */
.Llsda_malformed:
        .byte   0xff, 0xff, 0x05
        .uleb128 4
        .byte   0, 0, 0, 0

        QUON_EH_PERSONALITY_REF

        .section .note.GNU-stack,"",@progbits
