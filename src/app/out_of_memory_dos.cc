// out_of_memory_dos.cc: the DOS program's stop when its heap is full,
// called by the runtime as main is: through IoStop, with 8, so that the
// score files being written are cut back like after any failed operation.
#include "app/dos_memory_places.h"
#include "platform/dos/out_of_memory.h"

namespace tallymoor {

void dos::OutOfMemory() {
  constexpr int kInsufficientMemory = 8;
  if (!ReleaseReserveForStop()) StopWithoutMemory();
  IoStop(kInsufficientMemory, dos_memory_place::kOutOfMemory);
}

}  // namespace tallymoor
