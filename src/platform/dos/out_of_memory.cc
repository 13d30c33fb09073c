// out_of_memory.cc: the heap kept back for the stop, and the library's
// throw functions, which in a program without exceptions can only end the
// run.
#include "platform/dos/out_of_memory.h"

#include <cstddef>

#include "platform/dos/heap.h"

namespace tallymoor::dos {

namespace {

// Enough for the message the stop builds, as its text grows.
constexpr std::size_t kStopReserve = 256;

void* reserve = nullptr;
bool released = false;

}  // namespace

void ReserveForStop() { reserve = Allocate(kStopReserve); }

bool ReleaseReserveForStop() {
  if (released) return false;
  released = true;
  Release(reserve);
  return true;
}

}  // namespace tallymoor::dos

// What the library's headers call where they would throw: a string or
// vector too long for the segment, or an allocation that failed.
namespace std {
void __throw_bad_alloc() { tallymoor::dos::OutOfMemory(); }
void __throw_length_error(const char*) { tallymoor::dos::OutOfMemory(); }
void __throw_logic_error(const char*) { tallymoor::dos::OutOfMemory(); }
void __throw_out_of_range_fmt(const char*, ...) {
  tallymoor::dos::OutOfMemory();
}
void __throw_bad_array_new_length() { tallymoor::dos::OutOfMemory(); }
}  // namespace std

extern "C" {
// Static objects are never destroyed: the run ends with int 21h, 4Ch.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() { tallymoor::dos::OutOfMemory(); }
}
