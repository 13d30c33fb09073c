// heap.h: the DOS program's heap, between the end of its data and the
// bottom of its stack in the one 64 KiB segment.
#ifndef TALLYMOOR_PLATFORM_DOS_HEAP_H_
#define TALLYMOOR_PLATFORM_DOS_HEAP_H_

#include <cstddef>

namespace tallymoor::dos {

/// Hands the bytes [begin, end) to the heap.
void StartHeap(char* begin, char* end);

/// A block of at least `size` bytes, aligned to 4; nullptr when the heap
/// has no room left.
void* Allocate(std::size_t size);

/// Gives a block back; neighbouring free blocks merge. nullptr is ignored.
void Release(void* block);

/// The most bytes the heap has held at once, headers included.
std::size_t HeapPeak();

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_HEAP_H_
