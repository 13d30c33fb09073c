// out_of_memory.cc: the stop with 8, and the library's throw functions,
// which in a program without exceptions can only end the run.
#include "platform/dos/out_of_memory.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/heap.h"
#include "textfile/io_stop.h"

namespace tallymoor::dos {

namespace {

// The runtime's places, under a segment of its own: 0000 is the start
// that finds too little memory (it stops before IoStop could run).
#define TALLYMOOR_DOS_RUNTIME_PLACES(X) \
  X(kOutOfMemory, 0x0010, "allocate memory", "none")
TALLYMOOR_DEFINE_IO_PLACES(runtime_place, 0x0003, TALLYMOOR_DOS_RUNTIME_PLACES)
constexpr int kInsufficientMemory = 8;
// Enough for the message IoStop builds.
constexpr std::size_t kStopReserve = 96;

void* reserve = nullptr;
bool stopping = false;

}  // namespace

void ReserveForStop() { reserve = Allocate(kStopReserve); }

void OutOfMemory() {
  if (stopping) {
    // The stop itself found no room: it ends here, without its message.
    static const char kMessage[] = "Runtime error 008 at 0003:0010.\r\n";
    WriteHandle(1, kMessage, sizeof kMessage - 1);
    Terminate(kInsufficientMemory);
  }
  stopping = true;
  Release(reserve);
  IoStop(kInsufficientMemory, runtime_place::kOutOfMemory);
}

}  // namespace tallymoor::dos

// What the library's headers call where they would throw.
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
