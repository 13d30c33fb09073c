// start_up.h: what the DOS start-up code and the platform body share.
#ifndef TALLYMOOR_PLATFORM_DOS_START_UP_H_
#define TALLYMOOR_PLATFORM_DOS_START_UP_H_

#include <cstdint>

extern "C" {
/// Set by the int 23h handler when Ctrl-C or Ctrl-Break was pressed.
extern volatile std::uint8_t dos_break_seen;
/// Set by the int 24h handler: the critical-error code plus 1, 0 for none.
extern volatile std::uint16_t dos_critical_code;
void DosBreakHandler();
void DosCriticalHandler();
/// Called by start.S once the stack and .bss are ready; runs main.
[[noreturn]] void DosStart();
}

namespace tallymoor::dos {

/// The lowest stack address in use so far, found from a pattern laid at
/// start: for the measurement of peak stack.
std::uint16_t StackLowWater();

}  // namespace tallymoor::dos

#endif  // TALLYMOOR_PLATFORM_DOS_START_UP_H_
