# exec_hole.S: HOLE.COM, for the tests on a real DOS kernel: runs a .COM
# program through DOS's own loader (EXEC) once for each block size of a
# range, each time with a hole of exactly that many paragraphs as the
# largest free block and taken blocks on both sides of it, as a resident
# program that has taken memory leaves a BBS. DOS puts a .COM into the
# largest free block, and the environment's copy into the first that holds
# it: a small free block below the hole takes that.
#
#   HOLE FIRST LAST PROGRAM [TAIL]
#
# FIRST and LAST are hexadecimal paragraphs. Each run gives one line on
# the debug port (E9h), which a machine halted by DOS cannot lose:
# "HHHH exec E" when DOS refused to load the program (its error number),
# or "HHHH status S"; then " chain intact" or " chain broken at SSSS",
# after which it stops. "done" ends the range. Numbers are hexadecimal.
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

        movw    $0x81, %si
        call    read_hex
        movw    %dx, block
        call    read_hex
        movw    %dx, last
        call    skip_blanks
        movw    $path, %di
1:      lodsb
        cmpb    $' ', %al
        jbe     2f
        stosb
        jmp     1b
2:      decw    %si
        movb    $0, (%di)
        movw    $tail+1, %di
        xorw    %cx, %cx
3:      lodsb
        cmpb    $13, %al
        je      4f
        stosb
        incw    %cx
        jmp     3b
4:      movb    $13, (%di)
        movb    %cl, tail
        movw    %cs, exec_tail+2
        movw    %cs, exec_fcb1+2
        movw    %cs, exec_fcb2+2

next:
        # The environment's room, then the hole and a spacer below it,
        # and all the rest above. The spacer's block is then cut to one
        # paragraph, which frees a hole of exactly the size wanted right
        # after it: no free block borders the hole, which DOS would join
        # to it.
        movw    $0x40, %bx
        call    take
        movw    %ax, room
        movw    block, %bx
        addw    $2, %bx
        call    take
        movw    %ax, spacer
        movw    $0xFFFF, %bx
        movb    $0x48, %ah
        int     $0x21
        movw    $0, rest
        testw   %bx, %bx
        jz      1f
        call    take
        movw    %ax, rest
1:      movw    spacer, %es
        movw    $1, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      fail
        movw    room, %ax
        call    give

        movw    block, %ax
        call    put_hex
        # EXEC; DOS 2 kept no register but cs and ip over it.
        movw    %sp, saved_sp
        pushw   %cs
        popw    %es
        movw    $0x4B00, %ax
        movw    $path, %dx
        movw    $exec_block, %bx
        int     $0x21
        movw    %cs, %bx
        cli
        movw    %bx, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        jnc     2f
        movw    $said_exec, %si
        call    put_text
        call    put_hex
        jmp     3f
2:      movb    $0x4D, %ah
        int     $0x21
        xorb    %ah, %ah
        movw    $said_status, %si
        call    put_text
        call    put_hex

3:      # The whole chain, from DOS's first block to the last.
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
12:     movw    $said_broken, %si
        call    put_text
        call    put_hex
        movw    $said_end, %si
        call    put_text
        # A broken chain cannot be walked to free the blocks: end at once.
        movw    $0x4C01, %ax
        int     $0x21
11:     movw    $said_intact, %si
        call    put_text
        movw    spacer, %ax
        call    give
        movw    rest, %ax
        testw   %ax, %ax
        jz      4f
        call    give
4:      movw    block, %ax
        cmpw    last, %ax
        jae     5f
        incw    block
        jmp     next
5:      movw    $said_done, %si
        call    put_text
        movw    $0x4C00, %ax
        int     $0x21

fail:   movw    $said_fail, %si
        call    put_text
        movw    $0x4C01, %ax
        int     $0x21

# bx paragraphs in, the block's segment out in ax.
take:   movb    $0x48, %ah
        int     $0x21
        jc      fail
        ret

# ax: the segment of a block to free.
give:   movw    %ax, %es
        movb    $0x49, %ah
        int     $0x21
        jc      fail
        ret

skip_blanks:
        lodsb
        cmpb    $' ', %al
        je      skip_blanks
        cmpb    $9, %al
        je      skip_blanks
        decw    %si
        ret

# A hexadecimal number at si, after blanks, into dx.
read_hex:
        call    skip_blanks
        xorw    %dx, %dx
1:      lodsb
        cmpb    $'0', %al
        jb      3f
        cmpb    $'9', %al
        jbe     2f
        andb    $0xDF, %al
        cmpb    $'A', %al
        jb      3f
        cmpb    $'F', %al
        ja      3f
        subb    $7, %al
2:      subb    $'0', %al
        shlw    $4, %dx
        orb     %al, %dl
        jmp     1b
3:      decw    %si
        ret

# si: a text ended by NUL, to the debug port.
put_text:
        pushw   %ax
1:      lodsb
        testb   %al, %al
        jz      2f
        outb    %al, $0xE9
        jmp     1b
2:      popw    %ax
        ret

# ax: four hexadecimal digits to the debug port.
put_hex:
        pushw   %ax
        movw    $4, %cx
1:      rolw    $4, %ax
        pushw   %ax
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     2f
        addb    $7, %al
2:      outb    %al, $0xE9
        popw    %ax
        loop    1b
        popw    %ax
        ret

        .data
said_exec:   .asciz " exec "
said_status: .asciz " status "
said_intact: .asciz " chain intact\n"
said_broken: .asciz " chain broken at "
said_end:    .asciz "\n"
said_done:   .asciz "done\n"
said_fail:   .asciz "HOLE: DOS refused a memory call\n"
        .balign 2
exec_block:
        .word   0           # the environment: a copy of this one's
exec_tail:
        .word   tail, 0
exec_fcb1:
        .word   0x5C, 0
exec_fcb2:
        .word   0x6C, 0

        .bss
block:    .word 0
last:     .word 0
room:     .word 0
spacer:   .word 0
rest:     .word 0
saved_sp: .word 0
path:     .space 80
tail:     .space 130
        .balign 16
        .space 512
stack_top:

        .section .note.GNU-stack, "", @progbits
