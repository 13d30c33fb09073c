// fake_run.h: a whole run of the program on the in-memory file layer, in
// a forked child, so that a stop ends the child and not the test.
#ifndef TALLYMOOR_TESTS_FAKE_RUN_H_
#define TALLYMOOR_TESTS_FAKE_RUN_H_

#include <map>
#include <string>
#include <vector>

#include "fake_files.h"

namespace tallymoor {

/// What a run left: its status and output, every file of the layer (path
/// to bytes), what a crash could still take of each, and what an injected
/// fault struck.
struct FakeRun {
  int status = -1;
  std::string standard_output;
  std::map<std::string, std::string> files;
  std::map<std::string, Durability> durability;
  std::vector<Struck> struck;
};

/// Runs the program's entry on `report_path` with FBB set to `fbb`, all
/// through `files`, in a child process; the parent's `files` stay as they
/// were. A binary that calls it ends its processes through the EndProcess
/// of fake_run.cc, which stands in for the platform's.
FakeRun RunInChild(FakeFiles& files, const std::string& report_path,
                   const std::string& fbb);

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_FAKE_RUN_H_
