# break_injector.S: BREAKIN.COM, for the DOS tests: stays resident and
# raises a user break (int 23h) in a program of this project, as a Ctrl-C
# typed during its run would, at each of its file reads. DOSBox never
# raises one itself. A program is this project's when int 23h leads to its
# break handler, whose bytes are known (movb $1, %cs:flag; iret); any other
# program, and the shell, are left alone.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, old21
        movw    %es, old21+2
        movw    $0x2521, %ax
        movw    $on_dos_call, %dx
        int     $0x21
        movw    $resident_end+15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

on_dos_call:
        cmpb    $0x3F, %ah
        jne     2f
        pushw   %ds
        pushw   %si
        pushw   %ax
        xorw    %ax, %ax
        movw    %ax, %ds
        ldsw    0x23*4, %si
        cmpw    $0xC62E, (%si)
        jne     1f
        cmpb    $0x06, 2(%si)
        jne     1f
        cmpw    $0xCF01, 5(%si)
        jne     1f
        int     $0x23
1:      popw    %ax
        popw    %si
        popw    %ds
2:      ljmpw   *%cs:old21

        .data
old21:  .word 0, 0
resident_end:

        .section .note.GNU-stack, "", @progbits
