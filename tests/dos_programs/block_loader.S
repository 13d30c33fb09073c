# block_loader.S: BLOCKFIT.COM, for the DOS tests: loads a .COM program
# into a block of memory of a chosen size and runs it, as DOS's own loader
# does on a DOS that loads a program into any block that holds its file
# (DOSBox's loader wants more), then checks DOS's chain of memory control
# blocks, as a resident program that has taken memory leaves a BBS.
#
#   BLOCKFIT HHHH PROGRAM [TAIL]
#
# HHHH, in hexadecimal paragraphs, is the program's block, program segment
# prefix included; the block after it is taken, so that a write past the
# block's end hits that block's control block. Afterwards it prints, on
# standard output, "chain intact" (or "chain broken at SSSS") and ends with
# the program's exit status (1 when it could not load it).
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movw    $stack_top, %sp
        # Give DOS back all but this image and its stack.
        movw    $stack_top+15, %bx
        shrw    $4, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      fail

        # The tail: the block's size, the program's path, the rest.
        movw    $0x81, %si
        call    skip_blanks
        xorw    %dx, %dx
1:      lodsb
        call    hex_digit
        jc      2f
        shlw    $4, %dx
        orb     %al, %dl
        jmp     1b
2:      decw    %si
        movw    %dx, block
        call    skip_blanks
        movw    $path, %di
3:      lodsb
        cmpb    $' ', %al
        jbe     4f
        stosb
        jmp     3b
4:      decw    %si
        movb    $0, (%di)
        movw    $tail+1, %di
        xorw    %cx, %cx
5:      lodsb
        cmpb    $13, %al
        je      6f
        stosb
        incw    %cx
        jmp     5b
6:      movb    $13, (%di)
        movb    %cl, tail

        # The block, then everything above it.
        movw    block, %bx
        movb    $0x48, %ah
        int     $0x21
        jc      fail
        movw    %ax, kept
        movw    $0xFFFF, %bx
        movb    $0x48, %ah
        int     $0x21
        movb    $0x48, %ah
        int     $0x21
        jc      fail
        movw    %ax, filler

        # The file at offset 100h of the block, no more than the block holds.
        movw    $0x3D00, %ax
        movw    $path, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movw    block, %cx
        cmpw    $0x1000, %cx
        jb      1f
        movw    $0x1000, %cx
1:      shlw    $4, %cx
        subw    $0x100, %cx
        movw    $0x100, %dx
        pushw   %ds
        movw    kept, %ds
        movb    $0x3F, %ah
        int     $0x21
        popw    %ds
        jc      fail
        movb    $0x3E, %ah
        int     $0x21

        # Its program segment prefix, which becomes DOS's current one: the
        # end of the block, the command tail, the block owned by it, and
        # the way back here when it ends.
        movw    kept, %dx
        movw    %dx, %si
        addw    block, %si
        movb    $0x55, %ah
        int     $0x21
        movw    kept, %es
        movw    $tail, %si
        movw    $0x80, %di
        movw    $130, %cx
        rep movsb
        movw    %dx, %ax
        addw    block, %ax
        movw    %ax, %es:2
        movw    $back, %es:0x0A
        movw    %cs, %es:0x0C
        movw    kept, %ax
        decw    %ax
        movw    %ax, %es
        movw    kept, %ax
        movw    %ax, %es:1

        # DOS ends a program on the stack its parent's program segment
        # prefix names (offset 2Eh), which EXEC would have set: point it at
        # room of this program's own.
        movw    $exit_frame, 0x2E
        movw    %cs, 0x30

        # The stack at the top of the block or of the segment, a zero word
        # on it, as DOS starts a .COM.
        movw    %sp, saved_sp
        movw    block, %bx
        cli
        xorw    %sp, %sp
        cmpw    $0x1000, %bx
        jae     2f
        shlw    $4, %bx
        movw    %bx, %sp
2:      movw    %ax, %ss
        sti
        pushw   $0
        movw    %ax, %ds
        movw    %ax, %es
        pushw   %ax
        pushw   $0x100
        lret

back:   movw    %cs, %bx
        cli
        movw    %bx, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        movb    $0x4D, %ah
        int     $0x21
        movb    %al, status

        # The whole chain, from DOS's first block to the last.
        movb    $0x52, %ah
        int     $0x21
        movw    %es:-2(%bx), %ax
10:     movw    %ax, %es
        movb    %es:0, %cl
        cmpb    $'Z', %cl
        je      11f
        cmpb    $'M', %cl
        jne     12f
        addw    %es:3, %ax
        incw    %ax
        jmp     10b
11:     movw    $said_intact, %dx
        call    print
        jmp     13f
12:     pushw   %ax
        movw    $said_broken, %dx
        call    print
        popw    %ax
        call    print_hex
        movw    $said_end, %dx
        call    print
        # A broken chain cannot be walked to free the filler: end at once.
        jmp     14f
13:     movw    filler, %es
        movb    $0x49, %ah
        int     $0x21
14:     movb    status, %al
        movb    $0x4C, %ah
        int     $0x21

fail:   movw    $said_fail, %dx
        call    print
        movw    $0x4C01, %ax
        int     $0x21

skip_blanks:
        lodsb
        cmpb    $' ', %al
        je      skip_blanks
        cmpb    $9, %al
        je      skip_blanks
        decw    %si
        ret

# al: a hexadecimal digit's character in, its value out; carry when it is
# none.
hex_digit:
        cmpb    $'0', %al
        jb      2f
        cmpb    $'9', %al
        jbe     1f
        andb    $0xDF, %al
        cmpb    $'A', %al
        jb      2f
        cmpb    $'F', %al
        ja      2f
        subb    $7, %al
1:      subb    $'0', %al
        clc
        ret
2:      stc
        ret

# dx: a text ended by '$'.
print:
        movb    $9, %ah
        int     $0x21
        ret

# dl: one character.
print_char:
        movb    $2, %ah
        int     $0x21
        ret

# ax: four hexadecimal digits.
print_hex:
        movw    $4, %cx
1:      rolw    $4, %ax
        pushw   %ax
        pushw   %cx
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     2f
        addb    $7, %al
2:      movb    %al, %dl
        call    print_char
        popw    %cx
        popw    %ax
        loop    1b
        ret

        .data
said_end:    .ascii "\r\n$"
said_intact: .ascii "chain intact\r\n$"
said_broken: .ascii "chain broken at $"
said_fail:   .ascii "BLOCKFIT: DOS refused a memory call\r\n$"

        .bss
block:    .word 0
kept:     .word 0
filler:   .word 0
saved_sp: .word 0
status:   .byte 0
exit_frame: .space 32
path:     .space 80
tail:     .space 130
        .balign 16
        .space 512
stack_top:

        .section .note.GNU-stack, "", @progbits
