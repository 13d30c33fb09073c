// out_of_memory.h: the end of a DOS run whose heap is full.
#ifndef TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_
#define TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_

namespace tallymoor::dos {

/// Called by operator new and the library's throw functions when the heap
/// cannot meet a request. Like main, it is the program's own: it ends the
/// run with 8, DOS's "insufficient memory" (src/app/out_of_memory_dos.cc);
/// when the stop itself finds no memory, it ends the run at once.
[[noreturn]] void OutOfMemory();

/// Keeps back a little heap for the stop, so that it can still build its
/// message when everything else is taken. Called once at start.
void ReserveForStop();

/// Gives the kept heap back: true the first time, false once it is gone
/// (the stop itself ran out of memory).
bool ReleaseReserveForStop();

// A run that DOS gave too little memory for is ended by start.S before it
// writes anything beyond the image: it writes the program's fixed message
// dos_start_without_memory_message (src/app/out_of_memory_dos.cc) and ends
// with 8.

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_OUT_OF_MEMORY_H_
