// main.cc: the program tallymoor.
#include "app/entry.h"
#include "app/out_of_memory.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "textfile/end_run.h"

int main(int argc, char** argv) {
  using namespace tallymoor;
  ReserveStandardStreams();
  StopWhenOutOfMemory();
  CatchUserBreak();
  EndRun(RunEntry(SystemFiles(), CommandArguments(argc, argv), FbbSetting()));
}
