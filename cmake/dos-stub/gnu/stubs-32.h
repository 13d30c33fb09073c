/* stubs-32.h: empty. The DOS build uses libstdc++'s headers but none of
   the C library, whose 32-bit headers they would otherwise ask for. */
