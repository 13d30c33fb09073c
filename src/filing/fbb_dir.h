// fbb_dir.h: FbbDir, FBB's directory, where the score files live.
#ifndef TALLYMOOR_FILING_FBB_DIR_H_
#define TALLYMOOR_FILING_FBB_DIR_H_

#include <string>

namespace tallymoor {

/// Stores FBB's directory for the run, whole: a cut path could name another
/// directory.
void StoreFbbDir(std::string dir);

/// FBB's directory as stored; empty before it is stored.
const std::string& FbbDir();

}  // namespace tallymoor

#endif  // TALLYMOOR_FILING_FBB_DIR_H_
