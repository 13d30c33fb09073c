// out_of_memory.h: the stop of a run whose heap is full.
#ifndef TALLYMOOR_APP_OUT_OF_MEMORY_H_
#define TALLYMOOR_APP_OUT_OF_MEMORY_H_

namespace tallymoor {

/// From now on an allocation the heap cannot meet stops the run with 8,
/// DOS's "insufficient memory", at one place on every platform, cutting
/// back the score files being written like any failed operation. Called
/// once, before the run allocates anything that matters.
void StopWhenOutOfMemory();

}  // namespace tallymoor

#endif  // TALLYMOOR_APP_OUT_OF_MEMORY_H_
