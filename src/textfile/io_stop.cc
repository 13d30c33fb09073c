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
  for (const CutBack* file : files) {
    file->files->Truncate(file->handle, file->length);
  }
  // A wait that a user break ended is no failure: the run ends as a break,
  // with the report being copied cut off its score file.
  if (number == kWaitBroken) EndRun(dos_error::kBreakStatus);
  // Made on the stack: a stop for want of memory has no heap to make it on.
  WriteStandardOutput(StopMessageAt(number, place).view());
  EndRun(number);
}

}  // namespace tallymoor
