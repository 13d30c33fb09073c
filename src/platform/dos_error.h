// dos_error.h: the DOS error numbers a run stops with, each named once.
// They are the exit statuses and the numbers of the "Runtime error" line,
// which batch files test, so a value never changes.
#ifndef TALLYMOOR_PLATFORM_DOS_ERROR_H_
#define TALLYMOOR_PLATFORM_DOS_ERROR_H_

namespace tallymoor::dos_error {

// DOS's own error codes, which the platform bodies map the system's onto.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kNoMoreFiles = 18;  ///< a directory search found nothing

// The run's own: a file used against its state.
inline constexpr int kDiskFull = 101;  ///< a disk took fewer bytes
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;

// A device or medium fault: this base plus DOS's critical-error code.
inline constexpr int kCriticalErrorBase = 150;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kWriteFault = 160;
inline constexpr int kReadFault = 161;
inline constexpr int kGeneralFailure = 162;

/// A user break ended a wait (a lock, input that may never end): the report
/// being copied was cut off, so the run stops like a failure.
inline constexpr int kCutShortByBreak = 254;

/// Not an error number: the status of a run that a user break came to
/// after it had filed everything, and that no failure stopped.
inline constexpr int kBreakStatus = 255;

}  // namespace tallymoor::dos_error

#endif  // TALLYMOOR_PLATFORM_DOS_ERROR_H_
