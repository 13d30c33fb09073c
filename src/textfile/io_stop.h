// io_stop.h: IoStop, the end of a run after a failed file operation: the
// numbered message, and the cut-back of the files the run was writing.
#ifndef TALLYMOOR_TEXTFILE_IO_STOP_H_
#define TALLYMOOR_TEXTFILE_IO_STOP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os_file.h"

namespace tallymoor {

/// A place in the program that tests a file operation, and the location the
/// message shows for it. Each layer keeps its places in one table under a
/// segment of its own; values are fixed once given, since stored batch files
/// and logs may name them.
struct IoPlace {
  std::uint16_t segment;
  std::uint16_t offset;
  const char* operation;  ///< what failed, for the manual page
  const char* file;       ///< the file it was done on
};

// Defines a layer's places from its table TABLE(X), whose rows are
// X(name, offset, operation, file): each as `ns::name`, all of them in
// `ns::kAll`, under the segment given.
#define TALLYMOOR_IO_PLACE_DEFINE(name, offset, operation, file) \
  inline constexpr IoPlace name{kSegment, offset, operation, file};
#define TALLYMOOR_IO_PLACE_NAME(name, ...) name,
#define TALLYMOOR_DEFINE_IO_PLACES(ns, segment, TABLE)                \
  namespace ns {                                                      \
  inline constexpr std::uint16_t kSegment = segment;                  \
  TABLE(TALLYMOOR_IO_PLACE_DEFINE)                                    \
  inline constexpr IoPlace kAll[] = {TABLE(TALLYMOOR_IO_PLACE_NAME)}; \
  }

/// A disk file open for writing, as a stop needs it: it is cut back to
/// `length`, the length its text had when the run opened it.
struct CutBack {
  OsFiles* files = nullptr;
  OsHandle handle = -1;
  std::uint64_t length = 0;
  /// The next file listed: the list is linked through the files themselves,
  /// so that joining it never needs the heap.
  CutBack* next = nullptr;
};

/// Lists a file for the cut-back of a stopped run, until it leaves.
void JoinCutBack(CutBack& file);
void LeaveCutBack(CutBack& file);

/// Called by a stop after the cut-backs, before its message, to make sure
/// of the files the run let go of before their sync.
void SetSyncAtStop(void (*sync)());

/// The stop's message in a fixed record, which needs no heap: made as the
/// program is compiled, it serves a stop that has none to make it on.
struct FixedStopMessage {
  char text[34];  // "Runtime error NNN at SSSS:OOOO." CR LF, and a NUL
  static constexpr std::uint16_t kLength = sizeof text - 1;
  std::string_view view() const { return {text, kLength}; }
};

/// "Runtime error NNN at SSSS:OOOO." and CR LF, for error `number` (its last
/// three decimal digits) at `place`.
constexpr FixedStopMessage StopMessageAt(int number, const IoPlace& place) {
  constexpr char kHex[] = "0123456789ABCDEF";
  FixedStopMessage message{"Runtime error NNN at SSSS:OOOO.\r\n"};
  unsigned value = static_cast<unsigned>(number % 1000);
  for (int i = 0; i < 3; ++i, value /= 10) {
    message.text[16 - i] = static_cast<char>('0' + value % 10);
  }
  for (int i = 0; i < 4; ++i) {
    message.text[21 + i] = kHex[place.segment >> (12 - 4 * i) & 0xF];
    message.text[26 + i] = kHex[place.offset >> (12 - 4 * i) & 0xF];
  }
  return message;
}

/// The same message as a string.
std::string RuntimeErrorMessage(int number, const IoPlace& place);

/// Cuts every listed file back to its length, syncs what the run let go
/// of, writes the message to standard output and ends the run with `number` as
/// its exit status. The end of the process closes the files. `kWaitBroken`, a
/// wait that a user break ended, stops like a failure with
/// `dos_error::kCutShortByBreak`.
[[noreturn]] void IoStop(int number, const IoPlace& place);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_IO_STOP_H_
