// io_stop.cc: the numbered stop after a failed file operation.
#include "textfile/io_stop.h"

#include <algorithm>
#include <vector>

#include "platform/process.h"

namespace tallymoor {

namespace {

std::vector<CutBack*>& ListedFiles() {
  static std::vector<CutBack*> files;
  return files;
}

void AppendDigits(std::string& out, unsigned value, int digits, int base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::size_t at = out.size();
  out.append(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value /= static_cast<unsigned>(base)) {
    out[at + static_cast<std::size_t>(i)] =
        kDigits[value % static_cast<unsigned>(base)];
  }
}

}  // namespace

void JoinCutBack(CutBack& file) { ListedFiles().push_back(&file); }

void LeaveCutBack(CutBack& file) { std::erase(ListedFiles(), &file); }

std::string RuntimeErrorMessage(int number, const IoPlace& place) {
  std::string message = "Runtime error ";
  AppendDigits(message, static_cast<unsigned>(number % 1000), 3, 10);
  message += " at ";
  AppendDigits(message, place.segment, 4, 16);
  message += ':';
  AppendDigits(message, place.offset, 4, 16);
  message += ".\r\n";
  return message;
}

void IoStop(int number, const IoPlace& place) {
  std::vector<CutBack*> files;
  files.swap(ListedFiles());
  for (const CutBack* file : files) {
    file->files->Truncate(file->handle, file->length);
  }
  // A wait that a user break ended is no failure: the run ends as a break,
  // with the report being copied cut off its score file.
  if (number == kWaitBroken) EndRun(255);
  WriteStandardOutput(RuntimeErrorMessage(number, place));
  EndRun(number);
}

}  // namespace tallymoor
