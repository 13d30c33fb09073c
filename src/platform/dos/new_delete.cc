// new_delete.cc: operator new and delete on the DOS program's own heap.
// Without exceptions, a request the heap cannot meet stops the run.
#include <cstddef>
#include <new>

#include "platform/dos/heap.h"
#include "platform/dos/out_of_memory.h"

namespace {

void* AllocateOrStop(std::size_t size) {
  void* block = tallymoor::dos::Allocate(size);
  if (block == nullptr) tallymoor::dos::OutOfMemory();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrStop(size); }
void* operator new[](std::size_t size) { return AllocateOrStop(size); }
void operator delete(void* block) noexcept { tallymoor::dos::Release(block); }
void operator delete[](void* block) noexcept { tallymoor::dos::Release(block); }
void operator delete(void* block, std::size_t) noexcept {
  tallymoor::dos::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  tallymoor::dos::Release(block);
}
