// io_stop.cc: the numbered stop after a failed file operation.
#include "textfile/io_stop.h"

#include "platform/dos_error.h"
#include "platform/process.h"
#include "textfile/end_run.h"

namespace tallymoor {

namespace {

CutBack* listed = nullptr;
void (*sync_at_stop)() = nullptr;

}  // namespace

void JoinCutBack(CutBack& file) {
  LeaveCutBack(file);
  file.next = listed;
  listed = &file;
}

void LeaveCutBack(CutBack& file) {
  for (CutBack** link = &listed; *link != nullptr; link = &(*link)->next) {
    if (*link == &file) {
      *link = file.next;
      file.next = nullptr;
      return;
    }
  }
}

void SetSyncAtStop(void (*sync)()) { sync_at_stop = sync; }

std::string RuntimeErrorMessage(int number, const IoPlace& place) {
  return std::string(StopMessageAt(number, place).view());
}

void IoStop(int number, const IoPlace& place) {
  CutBack* files = listed;
  listed = nullptr;
  // Each cut is synced, so that after a crash too the file holds only
  // whole reports. A file whose cut failed is not: the part of the report
  // it still holds may then at least vanish in a crash.
  for (const CutBack* file = files; file != nullptr; file = file->next) {
    if (file->files->Truncate(file->handle, file->length) == 0) {
      file->files->Sync(file->handle);
    }
  }
  // The reports filed before the stop are kept.
  if (sync_at_stop != nullptr) sync_at_stop();
  // A break that ended a wait left the report being copied unfiled: the run
  // says so like a failure, so that only a 255 means "all filed".
  if (number == kWaitBroken) number = dos_error::kCutShortByBreak;
  // Made on the stack: a stop for want of memory has no heap to make it on.
  WriteStandardOutput(StopMessageAt(number, place).view());
  EndRun(number);
}

}  // namespace tallymoor
