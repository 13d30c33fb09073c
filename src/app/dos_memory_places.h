// dos_memory_places.h: where a run stops for want of memory, under
// segment 0003: a full heap on every platform, and the DOS start with too
// little memory. The messages of the DOS program's two stops that cannot
// build theirs on the heap: the start with too little memory runs before
// the heap exists, and the last resort of a full heap after it is spent.
#ifndef TALLYMOOR_APP_DOS_MEMORY_PLACES_H_
#define TALLYMOOR_APP_DOS_MEMORY_PLACES_H_

#include "platform/dos_error.h"
#include "textfile/io_stop.h"

namespace tallymoor {

// name, offset, operation, file. A new place takes the next free offset.
#define TALLYMOOR_DOS_MEMORY_PLACES(X)                                         \
  X(kStartWithoutMemory, 0x0000, "start with too little memory (DOS)", "none") \
  X(kOutOfMemory, 0x0010, "allocate memory", "none")

TALLYMOOR_DEFINE_IO_PLACES(dos_memory_place, 0x0003,
                           TALLYMOOR_DOS_MEMORY_PLACES)

namespace dos_memory_place {
inline constexpr FixedStopMessage kStartWithoutMemoryMessage =
    StopMessageAt(dos_error::kNotEnoughMemory, kStartWithoutMemory);
inline constexpr FixedStopMessage kOutOfMemoryMessage =
    StopMessageAt(dos_error::kNotEnoughMemory, kOutOfMemory);
}  // namespace dos_memory_place

}  // namespace tallymoor

#endif  // TALLYMOOR_APP_DOS_MEMORY_PLACES_H_
