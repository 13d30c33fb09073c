# start_returns.S: for RETURNS.COM, the DOS start-up code linked with a
# DosStart that returns at once, and the few symbols start.S needs besides.
        .code16
        .text
        .globl  DosStart
DosStart:
        retl

        .data
        .globl  dos_start_without_memory_message
dos_start_without_memory_message:
        .ascii  "RETURNS.COM had too little memory"
        .globl  dos_break_seen
dos_break_seen:
        .byte   0
        .globl  dos_critical_code
dos_critical_code:
        .word   0

        .section .note.GNU-stack, "", @progbits
