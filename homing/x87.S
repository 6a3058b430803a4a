/* Sine and cosine of a double on the x87, the way the homing computation
   has always had them: fsin/fcos, with an argument the instruction cannot
   take (|x| >= 2^63) first reduced by fprem1 against 2 pi, and the result
   rounded to a double before it is returned.

   double x87_sin(double x), double x87_cos(double x)     (cdecl, in ST(0)) */
        .intel_syntax noprefix
        .text

        .globl  _x87_sin
_x87_sin:
        fld     qword ptr [esp+4]
        fsin
        fnstsw  ax
        test    eax, 0x400              /* C2: out of range, not done */
        jz      1f
        call    reduce
        fsin
1:      fstp    qword ptr [esp+4]       /* round to double */
        fld     qword ptr [esp+4]
        ret

        .globl  _x87_cos
_x87_cos:
        fld     qword ptr [esp+4]
        fcos
        fnstsw  ax
        test    eax, 0x400
        jz      1f
        call    reduce
        fcos
1:      fstp    qword ptr [esp+4]
        fld     qword ptr [esp+4]
        ret

/* ST(0) = its remainder against 2 pi (the x87's own pi, doubled). */
reduce:
        fldpi
        fadd    st(0), st
        fxch    st(1)
2:      fprem1
        fnstsw  ax
        test    eax, 0x400              /* C2: only partly reduced yet */
        jnz     2b
        fstp    st(1)
        ret
