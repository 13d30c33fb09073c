// io_stop.cc: the numbered stop after a failed file operation.
#include "textfile/io_stop.h"

#include <algorithm>
#include <vector>

#include "platform/dos_error.h"
#include "platform/process.h"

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
  // A break that ended a wait left the report being copied unfiled: the run
  // says so like a failure, so that only a 255 means "all filed".
  if (number == kWaitBroken) number = dos_error::kCutShortByBreak;
  WriteStandardOutput(RuntimeErrorMessage(number, place));
  EndRun(number);
}

}  // namespace tallymoor
