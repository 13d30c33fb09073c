// out_of_memory.h: the end of a DOS run whose heap is full.
#ifndef TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_
#define TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_

namespace tallymoor::dos {

/// Keeps back a little heap for the stop, so that it can still build its
/// message when everything else is taken. Called once at start.
void ReserveForStop();

/// Stops the run with 8, DOS's "insufficient memory", through IoStop: its
/// score files are cut back and the message goes to standard output.
[[noreturn]] void OutOfMemory();

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_
