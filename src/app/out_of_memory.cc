// out_of_memory.cc: the stop of a full heap where the C++ library's
// operator new asks a new-handler before it gives up. The stop itself
// allocates nothing: its message is a fixed record.
#include "app/out_of_memory.h"

#include <new>

#include "app/dos_memory_places.h"

namespace tallymoor {

namespace {

[[noreturn]] void StopForWantOfMemory() {
  IoStop(dos_error::kNotEnoughMemory, dos_memory_place::kOutOfMemory);
}

}  // namespace

void StopWhenOutOfMemory() { std::set_new_handler(StopForWantOfMemory); }

}  // namespace tallymoor
