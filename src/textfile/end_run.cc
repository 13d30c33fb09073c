// end_run.cc: the one way a run ends, shared by every platform.
#include "textfile/end_run.h"

#include "platform/dos_error.h"
#include "platform/process.h"

namespace tallymoor {

void EndRun(int status) {
  // A break during the run is only acted on here, so that filing is never
  // cut short in the middle of a report. A stop keeps its own number, so
  // that 255 always means that everything was filed.
  if (UserBreakSeen()) {
    ShowOnConsole("^C\r\n");
    if (status == 0) EndProcess(dos_error::kBreakStatus);
  }
  EndProcess(status);
}

}  // namespace tallymoor
