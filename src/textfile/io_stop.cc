// io_stop.cc: the numbered stop after a failed file operation.
#include "textfile/io_stop.h"

#include <cstdio>

#include "platform/process.h"
#include "textfile/line_file.h"

namespace tallymoor {

std::string RuntimeErrorMessage(int number, IoPlace place) {
  auto location = static_cast<std::uint32_t>(place);
  char message[64];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n",
                number % 1000, static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  return message;
}

void IoStop(int number, IoPlace place) {
  AbandonWritingFiles();
  WriteStandardOutput(RuntimeErrorMessage(number, place));
  EndRun(number);
}

}  // namespace tallymoor
