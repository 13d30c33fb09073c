// io_stop.h: IoStop, the end of a run after a failed file operation, and the
// places in the program that test one.
#ifndef TALLYMOOR_TEXTFILE_IO_STOP_H_
#define TALLYMOOR_TEXTFILE_IO_STOP_H_

#include <cstdint>
#include <string>

namespace tallymoor {

/// Every place that tests a file operation, with the location the message
/// shows for it: segment in the high half, offset in the low half. The
/// values are fixed; a new place gets a new value and old ones never move.
enum class IoPlace : std::uint32_t {
  kOpenForReading = 0x0001'0010,
  kCreateFile = 0x0001'0020,
  kOpenForAppend = 0x0001'0030,
  kLockForWriting = 0x0001'0040,
  kFindTextEnd = 0x0001'0050,
  kPositionAtTextEnd = 0x0001'0060,
  kAtEndMode = 0x0001'0070,
  kAtEndRead = 0x0001'0080,
  kReadLineMode = 0x0001'0090,
  kReadLineRead = 0x0001'00A0,
  kWriteLineMode = 0x0001'00B0,
  kWriteLineWrite = 0x0001'00C0,
  kCloseFileMode = 0x0001'00D0,
  kCloseFileWrite = 0x0001'00E0,
  kCloseFileHandle = 0x0001'00F0,
  kReadingLength = 0x0001'0100,
  kScoreNameRefused = 0x0002'0010,
  kScoreFileIsDevice = 0x0002'0020,
  kScoreNameIsDevice = 0x0002'0030,
};

inline constexpr IoPlace kAllIoPlaces[] = {
    IoPlace::kOpenForReading,    IoPlace::kCreateFile,
    IoPlace::kOpenForAppend,     IoPlace::kLockForWriting,
    IoPlace::kFindTextEnd,       IoPlace::kPositionAtTextEnd,
    IoPlace::kAtEndMode,         IoPlace::kAtEndRead,
    IoPlace::kReadLineMode,      IoPlace::kReadLineRead,
    IoPlace::kWriteLineMode,     IoPlace::kWriteLineWrite,
    IoPlace::kCloseFileMode,     IoPlace::kCloseFileWrite,
    IoPlace::kCloseFileHandle,   IoPlace::kScoreNameRefused,
    IoPlace::kScoreFileIsDevice, IoPlace::kScoreNameIsDevice,
    IoPlace::kReadingLength,
};

/// "Runtime error NNN at SSSS:OOOO." and CR LF, for error `number` at `place`.
std::string RuntimeErrorMessage(int number, IoPlace place);

/// Cuts every score file still open for writing back to the length it had
/// when it was opened, writes the message to standard output and ends the
/// run with `number` as its exit status.
[[noreturn]] void IoStop(int number, IoPlace place);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_IO_STOP_H_
