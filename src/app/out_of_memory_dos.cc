// out_of_memory_dos.cc: the DOS program's stops for want of memory, called
// by the runtime as main is. A full heap stops through IoStop, with 8, so
// that the score files being written are cut back like after any failed
// operation; the two stops without a heap write a message made from the
// table of places as the program was compiled.
#include "app/dos_memory_places.h"
#include "app/out_of_memory.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/out_of_memory.h"

namespace tallymoor {

namespace {

[[noreturn]] void StopWith(const FixedStopMessage& message) {
  dos::WriteHandle(1, message.text, FixedStopMessage::kLength);
  dos::Terminate(dos_error::kNotEnoughMemory);
}

}  // namespace

// operator new calls OutOfMemory itself: there is nothing to set up.
void StopWhenOutOfMemory() {}

void dos::OutOfMemory() {
  if (!ReleaseReserveForStop()) {
    StopWith(dos_memory_place::kOutOfMemoryMessage);
  }
  IoStop(dos_error::kNotEnoughMemory, dos_memory_place::kOutOfMemory);
}

}  // namespace tallymoor

// Written by start.S, which knows its length, when the block DOS gave is
// too small: the start cannot run this code before .bss is cleared.
extern "C" constexpr tallymoor::FixedStopMessage
    dos_start_without_memory_message =
        tallymoor::dos_memory_place::kStartWithoutMemoryMessage;
static_assert(tallymoor::FixedStopMessage::kLength == 33,
              "start.S writes 33 bytes of the start's message");
