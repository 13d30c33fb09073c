// held_files_dos.cc: DOS holds no score file past its report. A second
// handle on a file sees the length written through another only after a
// commit or a close, so each report is committed and closed as it ends.
#include "textfile/held_files.h"

namespace tallymoor {

bool LetGoUntilSynced(LineFile& /*file*/) { return false; }

bool SyncOneHeldFile() { return false; }

void StartSyncingHeldFiles() {}

void SyncHeldFiles(bool /*strict*/) {}

}  // namespace tallymoor
