# start.S: where DOS enters the program (offset 100h of its segment), and
# the interrupt handlers DOS calls back. DOS loads a .COM with cs, ds, es
# and ss all on the program segment prefix and sp near the top of the
# segment or of the block it gave, if that is smaller; nothing else is set,
# and memory is not zeroed.
#include "platform/dos_error.h"
# The statuses as symbols of the same names (";" ends a statement).
#define TALLYMOOR_EXIT_STATUS_EQU(name, number, meaning) .equ name, number;
TALLYMOOR_EXIT_STATUSES(TALLYMOOR_EXIT_STATUS_EQU)

        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        # DOS may give a block of less than 64 KiB and still start sp near
        # the top of the segment (DOSBox does): the stack is then moved to
        # the top of the block, whose end the word at offset 2 of the
        # program segment prefix gives as a segment.
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jae     1f
        shlw    $4, %ax
        cmpw    %sp, %ax
        jae     1f
        movw    %ax, %sp
1:
        # Nothing beyond the image is written before the block is known to
        # hold .bss, the stack and the least heap: sp now stands no higher
        # than the block's end, so it tells.
        cmpw    $__memory_need, %sp
        jb      StartWithoutMemory
        # The compiled code addresses the stack through esp.
        movzwl  %sp, %esp
        # .bss is only a range of the segment: clear it.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   DosStart
        # DosStart never returns; should it, the run cannot have filed in
        # full, so it ends as a failure, never with kBreakStatus.
        movw    $(0x4C00 + kGeneralFailure), %ax
        int     $0x21

# Too little memory: the message, made as the program was compiled, and
# status kNotEnoughMemory. The block may end inside the image, so the few
# bytes DOS's call pushes go into the command tail of the program segment
# prefix.
StartWithoutMemory:
        movw    $0x100, %sp
        movw    $0x4000, %ax
        movw    $1, %bx
        movw    $dos_start_without_memory_message, %dx
        movw    $33, %cx  # the message less its NUL
        int     $0x21
        movw    $(0x4C00 + kNotEnoughMemory), %ax
        int     $0x21

        .text
# int 23h: Ctrl-C or Ctrl-Break. The break is noted and the interrupted
# DOS call goes on.
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:dos_break_seen
        iret

# int 24h: a critical error. Its code (low byte of di) is noted and DOS is
# told to fail the call (al = 3), so that the user is never asked.
        .globl  DosCriticalHandler
DosCriticalHandler:
        pushw   %di
        andw    $0xFF, %di
        incw    %di
        movw    %di, %cs:dos_critical_code
        popw    %di
        movb    $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
