/* dos-com.ld: lays the DOS program out as a tiny-model .COM: code, data,
   heap and stack in one 64 KiB segment, loaded at offset 100h after the
   program segment prefix, the start-up code first. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room kept for the stack below the top of the segment, and the least the
   heap must have; a program that leaves less fails to link. */
__stack_size = 0x1800;
__heap_min = 0x5000;
/* The most the program may take on disk. */
__image_max = 25 * 1024;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(16);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    /* The file is padded to whole paragraphs: a DOS loader that counts
       the paragraphs a .COM needs rounding down (FreeDOS's does) would
       otherwise load one into a block its last bytes overrun, over the
       next block's control block, and halt with a broken memory chain. */
    . = ALIGN(16);
  }
  __image_end = .;
  /* DOS gives a .COM no zeroed memory: start.S clears this range. */
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* The top of the stack must lie at least this high for the program to run:
   start.S checks it before it writes anything beyond the image. */
__memory_need = __bss_end + __stack_size + __heap_min;

ASSERT((__image_end - 0x100) % 16 == 0,
       "the .COM file is not a whole number of paragraphs")
ASSERT(__image_end - 0x100 <= __image_max,
       "TALLYMOR.COM is larger than 25 KiB")
ASSERT(__bss_end + __heap_min + __stack_size <= 0xFFFE,
       "image and .bss leave too little of the segment for heap and stack")
