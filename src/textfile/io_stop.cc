// io_stop.cc: the numbered stop after a failed file operation.
#include "textfile/io_stop.h"

#include <algorithm>
#include <vector>

#include "platform/dos_error.h"
#include "platform/process.h"
#include "textfile/end_run.h"

namespace tallymoor {

namespace {

std::vector<CutBack*>& ListedFiles() {
  static std::vector<CutBack*> files;
  return files;
}

}  // namespace

void JoinCutBack(CutBack& file) { ListedFiles().push_back(&file); }

void LeaveCutBack(CutBack& file) { std::erase(ListedFiles(), &file); }

std::string RuntimeErrorMessage(int number, const IoPlace& place) {
  return std::string(StopMessageAt(number, place).view());
}

void IoStop(int number, const IoPlace& place) {
  std::vector<CutBack*> files;
  files.swap(ListedFiles());
  // Each cut is synced, so that after a crash too the file holds only
  // whole reports. A file whose cut failed is not: the part of the report
  // it still holds may then at least vanish in a crash.
  for (const CutBack* file : files) {
    if (file->files->Truncate(file->handle, file->length) == 0) {
      file->files->Sync(file->handle);
    }
  }
  // A break that ended a wait left the report being copied unfiled: the run
  // says so like a failure, so that only a 255 means "all filed".
  if (number == kWaitBroken) number = dos_error::kCutShortByBreak;
  // Made on the stack: a stop for want of memory has no heap to make it on.
  WriteStandardOutput(StopMessageAt(number, place).view());
  EndRun(number);
}

}  // namespace tallymoor
