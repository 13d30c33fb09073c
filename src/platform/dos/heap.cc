// heap.cc: a first-fit heap whose blocks lie one after another, each behind
// a header holding its size and whether it is in use. Free blocks merge
// with the free blocks after them whenever a search passes them, and the
// heap shrinks back when its last block is freed, so a long run that keeps
// allocating and freeing names does not creep towards the stack.
#include "platform/dos/heap.h"

#include <cstdint>

namespace tallymoor::dos {

namespace {

using Header = std::uint32_t;  // size of the block with its header; bit 0: used

constexpr Header kUsed = 1;
constexpr std::size_t kAlign = 4;
constexpr std::size_t kSmallest = sizeof(Header) + kAlign;

char* heap_begin = nullptr;
char* heap_top = nullptr;  // end of the blocks handed out so far
char* heap_limit = nullptr;
std::size_t heap_peak = 0;

Header& HeaderAt(char* block) { return *reinterpret_cast<Header*>(block); }
std::size_t SizeOf(char* block) { return HeaderAt(block) & ~kUsed; }
bool InUse(char* block) { return (HeaderAt(block) & kUsed) != 0; }

// Joins every free block that directly follows a free `block` to it.
void MergeFollowing(char* block) {
  for (char* next = block + SizeOf(block); next < heap_top && !InUse(next);
       next = block + SizeOf(block)) {
    HeaderAt(block) = static_cast<Header>(SizeOf(block) + SizeOf(next));
  }
}

void* Take(char* block, std::size_t need) {
  std::size_t size = SizeOf(block);
  if (size - need >= kSmallest) {
    HeaderAt(block + need) = static_cast<Header>(size - need);
    size = need;
  }
  HeaderAt(block) = static_cast<Header>(size | kUsed);
  return block + sizeof(Header);
}

}  // namespace

void StartHeap(char* begin, char* end) {
  auto aligned = (reinterpret_cast<std::uintptr_t>(begin) + kAlign - 1) &
                 ~(std::uintptr_t{kAlign} - 1);
  heap_begin = heap_top = reinterpret_cast<char*>(aligned);
  heap_limit = end;
  heap_peak = 0;
}

void* Allocate(std::size_t size) {
  if (size > static_cast<std::size_t>(heap_limit - heap_begin)) return nullptr;
  std::size_t need = (size + sizeof(Header) + kAlign - 1) & ~(kAlign - 1);
  char* last_free = nullptr;
  for (char* block = heap_begin; block < heap_top; block += SizeOf(block)) {
    if (InUse(block)) continue;
    MergeFollowing(block);
    if (SizeOf(block) >= need) return Take(block, need);
    last_free = block;
  }
  // A free block at the top grows into the untouched room above it.
  char* start = heap_top;
  if (last_free != nullptr && last_free + SizeOf(last_free) == heap_top) {
    start = last_free;
  }
  if (need > static_cast<std::size_t>(heap_limit - start)) return nullptr;
  heap_top = start + need;
  HeaderAt(start) = static_cast<Header>(need | kUsed);
  std::size_t held = static_cast<std::size_t>(heap_top - heap_begin);
  if (held > heap_peak) heap_peak = held;
  return start + sizeof(Header);
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - sizeof(Header);
  HeaderAt(block) &= ~kUsed;
  MergeFollowing(block);
  if (block + SizeOf(block) == heap_top) heap_top = block;
}

std::size_t HeapPeak() { return heap_peak; }

}  // namespace tallymoor::dos
