// filing_places.h: the places where the report filer stops a run of its
// own accord, under segment 0002.
#ifndef TALLYMOOR_FILING_FILING_PLACES_H_
#define TALLYMOOR_FILING_FILING_PLACES_H_

#include "textfile/io_stop.h"

namespace tallymoor {

// name, offset, operation, file. A new place takes the next free offset.
#define TALLYMOOR_FILING_PLACES(X)                                           \
  X(kScoreNameRefused, 0x0010, "refuse a name leading out or not printable", \
    "a score file")                                                          \
  X(kScoreFileIsDevice, 0x0020, "refuse a device opened as score file",      \
    "a score file")                                                          \
  X(kScoreNameIsDevice, 0x0030, "refuse a name that stands for a device",    \
    "a score file")                                                          \
  X(kListDirectory, 0x0040, "list the directory", "FBB's directory")         \
  X(kLockDirectory, 0x0050, "lock the directory against other runs",         \
    "FBB's directory")                                                       \
  X(kScoreFileGone, 0x0060,                                                  \
    "open, the file found gone at the open three times", "a score file")

TALLYMOOR_DEFINE_IO_PLACES(filing_place, 0x0002, TALLYMOOR_FILING_PLACES)

}  // namespace tallymoor

#endif  // TALLYMOOR_FILING_FILING_PLACES_H_
