// dos_error.h: the statuses a run ends with, each named once in one table.
// They are the numbers of the "Runtime error" line, which batch files test,
// so a value never changes. start.S includes it for its own statuses.
#ifndef TALLYMOOR_PLATFORM_DOS_ERROR_H_
#define TALLYMOOR_PLATFORM_DOS_ERROR_H_

// name, number, meaning: every status but 0. Up to 8 they are DOS's own
// error codes, which the platform bodies map the system's onto; 101 to 105
// the run's own, a file used against its state; from 150 a device or medium
// fault, kWriteProtected plus DOS's critical-error code.
#define TALLYMOOR_EXIT_STATUSES(X)                                          \
  X(kFileNotFound, 2, "file not found")                                     \
  X(kPathNotFound, 3, "path not found")                                     \
  X(kTooManyOpenFiles, 4, "too many open files")                            \
  X(kAccessDenied, 5, "access denied")                                      \
  X(kInvalidHandle, 6, "invalid handle")                                    \
  X(kNotEnoughMemory, 8, "not enough memory")                               \
  X(kDiskFull, 101, "a disk took fewer bytes")                              \
  X(kFileNotOpen, 103, "file not open")                                     \
  X(kFileNotOpenForInput, 104, "file not open for input")                   \
  X(kFileNotOpenForOutput, 105, "file not open for output")                 \
  X(kWriteProtected, 150, "write-protected")                                \
  X(kDriveNotReady, 152, "drive not ready")                                 \
  X(kWriteFault, 160, "write fault")                                        \
  X(kReadFault, 161, "read fault")                                          \
  X(kGeneralFailure, 162, "general failure")                                \
  X(kCutShortByBreak, 254, "a user break ended a wait, the report cut off") \
  X(kBreakStatus, 255, "a user break came after everything was filed")

#ifndef __ASSEMBLER__
namespace tallymoor::dos_error {

#define TALLYMOOR_EXIT_STATUS_DEFINE(name, number, meaning) \
  inline constexpr int name = number;
#define TALLYMOOR_EXIT_STATUS_NAME(name, ...) name,
TALLYMOOR_EXIT_STATUSES(TALLYMOOR_EXIT_STATUS_DEFINE)
inline constexpr int kAll[] = {
    TALLYMOOR_EXIT_STATUSES(TALLYMOOR_EXIT_STATUS_NAME)};

/// A directory search that found nothing: never a status, since the DOS
/// body takes it for a missing entry.
inline constexpr int kNoMoreFiles = 18;

}  // namespace tallymoor::dos_error
#endif  // __ASSEMBLER__

#endif  // TALLYMOOR_PLATFORM_DOS_ERROR_H_
