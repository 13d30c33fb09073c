// line_file_places.h: the places where the line files test a file
// operation, under segment 0001.
#ifndef TALLYMOOR_TEXTFILE_LINE_FILE_PLACES_H_
#define TALLYMOOR_TEXTFILE_LINE_FILE_PLACES_H_

#include "textfile/io_stop.h"

namespace tallymoor {

// name, offset, operation, file. A new place takes the next free offset.
#define TALLYMOOR_LINE_FILE_PLACES(X)                                          \
  X(kOpenForReading, 0x0010, "open", "the report file")                        \
  X(kCreateFile, 0x0020, "create", "a score file")                             \
  X(kOpenForAppend, 0x0030, "open for appending", "a score file")              \
  X(kLockForWriting, 0x0040, "lock", "a score file")                           \
  X(kFindTextEnd, 0x0050, "find the length", "a score file")                   \
  X(kPositionAtTextEnd, 0x0060, "seek to the end of the text", "a score file") \
  X(kAtEndMode, 0x0070, "test for the end, not open for reading",              \
    "the report file")                                                         \
  X(kAtEndRead, 0x0080, "read", "the report file")                             \
  X(kReadLineMode, 0x0090, "read a line, not open for reading",                \
    "the report file")                                                         \
  X(kReadLineRead, 0x00A0, "read", "the report file")                          \
  X(kWriteLineMode, 0x00B0, "write a line, not open for writing",              \
    "a score file")                                                            \
  X(kWriteLineWrite, 0x00C0, "write", "a score file")                          \
  X(kCloseFileMode, 0x00D0, "close, not open (a STOP line outside a report)",  \
    "a score file")                                                            \
  X(kCloseFileWrite, 0x00E0, "write the last bytes before closing",            \
    "a score file")                                                            \
  X(kCloseFileHandle, 0x00F0, "close", "the report file or a score file")      \
  X(kReadingLength, 0x0100, "find the length", "the report file")              \
  X(kFileExists, 0x0110,                                                       \
    "test for existence: a path too long to hold, or for the report file "     \
    "any failure but a missing entry",                                         \
    "the report file or a score file")                                         \
  X(kCutAtTextEnd, 0x0120, "cut at the Ctrl-Z ending the text",                \
    "a score file")                                                            \
  X(kCloseFileSync, 0x0130, "sync to the disk before closing", "a score file") \
  X(kCreateFileSyncDirectory, 0x0140, "sync the directory after creating",     \
    "a score file")                                                            \
  X(kReadTail, 0x0150, "read the last 128 bytes", "a score file")              \
  X(kScoreFileKind, 0x0160, "tell a disk file from a device", "a score file")  \
  X(kReportFileKind, 0x0170, "tell a disk file from a device",                 \
    "the report file")

TALLYMOOR_DEFINE_IO_PLACES(line_file_place, 0x0001, TALLYMOOR_LINE_FILE_PLACES)

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_LINE_FILE_PLACES_H_
