// dos_memory_places.h: where the DOS program stops for want of memory,
// under segment 0003, and the messages of the two stops that cannot build
// theirs on the heap: the start with too little memory runs before the
// heap exists, and the last resort of a full heap after it is spent.
#ifndef TALLYMOOR_APP_DOS_MEMORY_PLACES_H_
#define TALLYMOOR_APP_DOS_MEMORY_PLACES_H_

#include <cstdint>
#include <string_view>

#include "textfile/io_stop.h"

namespace tallymoor {

// name, offset, operation, file. A new place takes the next free offset.
#define TALLYMOOR_DOS_MEMORY_PLACES(X)                                         \
  X(kStartWithoutMemory, 0x0000, "start with too little memory (DOS)", "none") \
  X(kOutOfMemory, 0x0010, "allocate memory (DOS)", "none")

TALLYMOOR_DEFINE_IO_PLACES(dos_memory_place, 0x0003,
                           TALLYMOOR_DOS_MEMORY_PLACES)

/// DOS's "insufficient memory", the status of both stops.
inline constexpr int kInsufficientMemory = 8;

/// A stop's message made as the program is compiled, for a stop that has
/// no heap to make it on: the bytes RuntimeErrorMessage makes.
struct FixedStopMessage {
  char text[34];  // "Runtime error NNN at SSSS:OOOO." CR LF, and a NUL
  static constexpr std::uint16_t kLength = sizeof text - 1;
  std::string_view view() const { return {text, kLength}; }
};

constexpr FixedStopMessage StopMessageAt(int number, const IoPlace& place) {
  constexpr char kHex[] = "0123456789ABCDEF";
  FixedStopMessage message{"Runtime error NNN at SSSS:OOOO.\r\n"};
  for (int i = 0; i < 3; ++i, number /= 10) {
    message.text[16 - i] = static_cast<char>('0' + number % 10);
  }
  for (int i = 0; i < 4; ++i) {
    message.text[21 + i] = kHex[place.segment >> (12 - 4 * i) & 0xF];
    message.text[26 + i] = kHex[place.offset >> (12 - 4 * i) & 0xF];
  }
  return message;
}

namespace dos_memory_place {
inline constexpr FixedStopMessage kStartWithoutMemoryMessage =
    StopMessageAt(kInsufficientMemory, kStartWithoutMemory);
inline constexpr FixedStopMessage kOutOfMemoryMessage =
    StopMessageAt(kInsufficientMemory, kOutOfMemory);
}  // namespace dos_memory_place

}  // namespace tallymoor

#endif  // TALLYMOOR_APP_DOS_MEMORY_PLACES_H_
