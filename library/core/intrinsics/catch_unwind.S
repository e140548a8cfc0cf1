/* The catch frame behind core::intrinsics::catch_unwind (see catch_unwind.h).

   i32 catch_unwind(void (*f)(void*), void* data, void (*catch_fn)(void*, void*))

   Frame: ebp-based, esp 16-byte aligned at both calls (the callees are ordinary C++).
   On the landing pad the unwinder has restored ebp and esp of this frame and put the
   exception object in eax (the selector in edx is not needed: there is one action). */

        .text
        .p2align 4
        .globl  _ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E
        .type   _ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E, @function
_ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E:
.Lfunc_begin:
        .cfi_startproc
        .cfi_personality 0x9b, DW.ref.quon_eh_personality   /* indirect pcrel sdata4 */
        .cfi_lsda 0x1b, .Llsda                              /* pcrel sdata4 */
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        subl    $24, %esp
        movl    12(%ebp), %eax
        movl    %eax, (%esp)
.Lcall_begin:
        call    *8(%ebp)                /* f(data) */
.Lcall_end:
        xorl    %eax, %eax
        .cfi_remember_state
        leave
        .cfi_def_cfa %esp, 4
        .cfi_restore %ebp
        ret
        .cfi_restore_state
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
        .cfi_endproc
        .size   _ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E, .-_ZN4quon4core10intrinsics12catch_unwindEPFvPvES2_PFvS2_S2_E

/* Exception table: landing-pad base = function start, a one-entry type table holding
   the catch-all (null) entry, one call-site record for the call of f whose action entry
   1 selects type filter 1. */
        .section .gcc_except_table,"a",@progbits
        .p2align 2
.Llsda:
        .byte   0xff                    /* landing-pad base: omitted */
        .byte   0x9b                    /* type table: indirect pcrel sdata4 */
        .uleb128 .Ltype_table - .Ltype_table_offset
.Ltype_table_offset:
        .byte   0x01                    /* call sites: uleb128 */
        .uleb128 .Lcall_sites_end - .Lcall_sites
.Lcall_sites:
        .uleb128 .Lcall_begin - .Lfunc_begin
        .uleb128 .Lcall_end - .Lcall_begin
        .uleb128 .Llanding_pad - .Lfunc_begin
        .uleb128 1                      /* action entry 1 */
.Lcall_sites_end:
        .sleb128 1                      /* type filter 1: catch */
        .sleb128 0                      /* no next action */
        .p2align 2
        .long   0                       /* type 1: catch-all */
.Ltype_table:

/* The personality routine by indirection, one hidden copy per linked object. */
        .section .data.rel.ro.DW.ref.quon_eh_personality,"awG",@progbits,DW.ref.quon_eh_personality,comdat
        .p2align 2
        .weak   DW.ref.quon_eh_personality
        .hidden DW.ref.quon_eh_personality
        .type   DW.ref.quon_eh_personality, @object
        .size   DW.ref.quon_eh_personality, 4
DW.ref.quon_eh_personality:
        .long   quon_eh_personality

        .section .note.GNU-stack,"",@progbits
