// out_of_memory_dos.cc: the DOS program's stop when its heap is full,
// called by the runtime as main is: through IoStop, with 8, so that the
// score files being written are cut back like after any failed operation.
#include "platform/dos/out_of_memory.h"
#include "textfile/io_stop.h"

namespace tallymoor {

// name, offset, operation, file. Segment 0003 is the DOS runtime's; its
// start, which finds too little memory before anything runs, stops with
// 0003:0000 by itself.
#define TALLYMOOR_DOS_MEMORY_PLACES(X) \
  X(kOutOfMemory, 0x0010, "allocate memory", "none")
TALLYMOOR_DEFINE_IO_PLACES(dos_memory_place, 0x0003,
                           TALLYMOOR_DOS_MEMORY_PLACES)

void dos::OutOfMemory() {
  constexpr int kInsufficientMemory = 8;
  if (!ReleaseReserveForStop()) StopWithoutMemory();
  IoStop(kInsufficientMemory, dos_memory_place::kOutOfMemory);
}

}  // namespace tallymoor
