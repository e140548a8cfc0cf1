/* The no-unwind guard behind core::intrinsics::abort_on_unwind (see abort_on_unwind.h).

   void abort_on_unwind(void (*f)(void*), void* data, UnwindGuard kind)

   Same frame shape as the catch frame, plus ebx, which the landing pad needs as the GOT
   pointer to reach the panic entry points through the PLT. The landing pad never returns. */

        .text
        .p2align 4
        .globl  _ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE
        .type   _ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE, @function
_ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE:
.Lfunc_begin:
        .cfi_startproc
        .cfi_personality 0x9b, DW.ref.quon_eh_personality   /* indirect pcrel sdata4 */
        .cfi_lsda 0x1b, .Llsda                              /* pcrel sdata4 */
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        .cfi_offset %ebx, -12
        subl    $20, %esp
        movl    12(%ebp), %eax
        movl    %eax, (%esp)
.Lcall_begin:
        call    *8(%ebp)                /* f(data) */
.Lcall_end:
        .cfi_remember_state
        movl    -4(%ebp), %ebx
        .cfi_restore %ebx
        leave
        .cfi_def_cfa %esp, 4
        .cfi_restore %ebp
        ret
        .cfi_restore_state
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
        .cfi_endproc
        .size   _ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE, .-_ZN4quon4core10intrinsics15abort_on_unwindEPFvPvES2_NS1_11UnwindGuardE

/* Exception table: as in the catch frame, the call of f is covered by a record whose
   action is type filter 1 (catch-all), so every exception is stopped here in the search
   phase and the landing pad runs in the cleanup phase. */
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

        .section .data.rel.ro.DW.ref.quon_eh_personality,"awG",@progbits,DW.ref.quon_eh_personality,comdat
        .p2align 2
        .weak   DW.ref.quon_eh_personality
        .hidden DW.ref.quon_eh_personality
        .type   DW.ref.quon_eh_personality, @object
        .size   DW.ref.quon_eh_personality, 4
DW.ref.quon_eh_personality:
        .long   quon_eh_personality

        .section .note.GNU-stack,"",@progbits
