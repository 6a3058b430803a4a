/* bench_call: calls a routine of a module the way the host does, under the
   standard calling convention, and reports what the call did to the machine.

   void bench_call(const void* routine, const uint32_t* args,
                   uint32_t arg_bytes, BenchCall* out)     (cdecl)

   BenchCall (bench/core/host.h, every offset pinned there):
     0  eax, 4 edx          the 32-bit result
     8  st0[12]             ST(0), 80 bits, when the FPU stack is not empty
     20 popped              bytes the routine removed from the stack
     24 fpu_status          FPU status word on return (before ST(0) is taken)
     28 registers_kept      1 when EBX, ESI, EDI and EBP survived the call
     32 control_in          FPU control word to call with (0: as it is)
     34 control_out         FPU control word on return
     36 fpu_tags            FPU tag word on return
     38 direction_flag      1 when the routine left the direction flag set

   A call that faults is resumed at bench_call_return by the bench's
   exception handler, with ESP as it was just before the call. With
   bench_call_trace set, the routine runs under the trap flag, one
   instruction at a time, until the steps reach bench_call_return.    */
        .intel_syntax noprefix
        .text
        .globl  _bench_call
_bench_call:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        sub     esp, 4
        fnstcw  [esp]                   /* the bench's own control word */
        mov     edi, [ebp+20]
        cmp     word ptr [edi+32], 0
        je      1f
        fldcw   [edi+32]
1:      fnclex
        mov     ecx, [ebp+16]
        mov     esi, [ebp+12]
        sub     esp, ecx
        mov     edi, esp
        cld
        rep movsb
        /* Calls nest (a service the module calls may call back into it), so
           the frame is kept per depth, not in the registers the callee may
           have broken. */
        mov     eax, [depth]
        mov     [saved_esp+eax*4], esp
        mov     [saved_ebp+eax*4], ebp
        mov     edx, [ebp+8]
        mov     [routine+eax*4], edx
        inc     dword ptr [depth]
        mov     ebx, 0x0B0B0B0B
        mov     esi, 0x05151515
        mov     edi, 0x0D1D1D1D
        mov     ebp, 0x0E2E2E2E
        cmp     byte ptr [_bench_call_trace], 0
        je      4f
        pushfd                          /* step the routine (compare_trace.h) */
        or      dword ptr [esp], 0x100
        popfd
4:      call    [routine+eax*4]
        .globl  _bench_call_return
_bench_call_return:
        mov     [result_eax], eax
        mov     [result_edx], edx
        xor     ecx, ecx
        cmp     ebx, 0x0B0B0B0B
        jne     2f
        cmp     esi, 0x05151515
        jne     2f
        cmp     edi, 0x0D1D1D1D
        jne     2f
        cmp     ebp, 0x0E2E2E2E
        jne     2f
        inc     ecx
2:      dec     dword ptr [depth]
        mov     edx, [depth]
        mov     ebp, [saved_ebp+edx*4]
        mov     eax, esp
        sub     eax, [saved_esp+edx*4]
        mov     edi, [ebp+20]
        mov     [edi+20], eax
        mov     [edi+28], ecx
        mov     eax, [result_eax]
        mov     [edi], eax
        mov     eax, [result_edx]
        mov     [edi+4], eax
        pushfd
        pop     eax
        shr     eax, 10                 /* DF */
        and     eax, 1
        mov     [edi+38], ax
        cld
        fnstcw  [edi+34]
        fnstsw  ax
        movzx   eax, ax
        mov     [edi+24], eax
        sub     esp, 28
        fnstenv [esp]                   /* for the tag word; masks exceptions */
        mov     ax, [esp+8]
        mov     [edi+36], ax
        add     esp, 28
        cmp     word ptr [edi+36], 0xFFFF  /* every register empty */
        je      3f
        fstp    tbyte ptr [edi+8]
3:      fninit                          /* drop anything else left behind */
        lea     esp, [ebp-16]
        fldcw   [esp]
        add     esp, 4
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret
        .globl  _bench_call_end
_bench_call_end:

/* bench_resume: goes on with a module's code where a single step stopped
   it (compare_trace.cpp), by itself rather than through Windows: Wine
   under QEMU loses the x87 registers as it resumes from a handler. The
   x87 from bench_resume_fpu (as FNSAVE leaves it), the registers from the
   frame at bench_resume_esp on the module's stack: as POPAD takes them,
   then EIP, CS and EFLAGS as IRETD does. A trap flag set by IRETD stops
   after the first instruction there. Does not return.             */
        .globl  _bench_resume
_bench_resume:
        frstor  [_bench_resume_fpu]
        mov     esp, [_bench_resume_esp]
        popad
        iretd

        .bss
        .align 4
        .globl  _bench_call_depth, _bench_call_saved_esp
_bench_call_depth:
depth:      .long 0
_bench_call_saved_esp:
saved_esp:  .fill 16, 4, 0
saved_ebp:  .fill 16, 4, 0
routine:    .fill 16, 4, 0
result_eax: .long 0
result_edx: .long 0
        .globl  _bench_call_trace
_bench_call_trace:  .byte 0
        .align 4
        .globl  _bench_resume_esp, _bench_resume_fpu
_bench_resume_esp:  .long 0
_bench_resume_fpu:  .fill 108, 1, 0
