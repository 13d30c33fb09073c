// held_files.h: the score files a run has let go of, held open until the
// one sync each gets when the run ends or stops.
#ifndef TALLYMOOR_TEXTFILE_HELD_FILES_H_
#define TALLYMOOR_TEXTFILE_HELD_FILES_H_

#include <string>

#include "textfile/line_file.h"

namespace tallymoor {

/// For a disk file open for writing, its buffer written out: gives up its
/// lock (DOS keeps it: see TakeUpHeldFile) and its place in the cut-back,
/// and keeps its handle for the sync. False, with the file still open and
/// locked, where the lock would not go or the file cannot be held. Stops
/// with the system's number when it has to sync or close a file held
/// before.
bool LetGoUntilSynced(LineFile& file);

/// For a file about to be opened for writing on `path`: the handle of the
/// held file opened on that path, taken up in place of a second handle,
/// still locked (DOS keeps its held file's lock, since a second handle
/// would not see what the first wrote). Else -1, once a held file that the
/// path may name after all is synced and closed.
OsHandle TakeUpHeldFile(OsFiles& files, const std::string& path);

/// Syncs and closes one held file, to give its handle back: false when
/// none is held. Stops with the system's number when that fails.
bool SyncOneHeldFile();

/// Has the system start writing out every held file, so that their syncs
/// wait for the disk together.
void StartSyncingHeldFiles();

/// Syncs and closes every held file. `strict`: a failure stops the run;
/// at a stop nothing more can be done.
void SyncHeldFiles(bool strict);

}  // namespace tallymoor

#endif  // TALLYMOOR_TEXTFILE_HELD_FILES_H_
