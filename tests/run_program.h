// run_program.h: runs the built program as a user would, in a new session
// without a controlling terminal, and collects all it did.
#ifndef TALLYMOOR_TESTS_RUN_PROGRAM_H_
#define TALLYMOOR_TESTS_RUN_PROGRAM_H_

#include <map>
#include <string>
#include <vector>

namespace tallymoor {

struct ProgramRun {
  int exit_status = -1;  ///< 128 + signal number when a signal ended it
  std::string standard_output;
  /// Without a controlling terminal the console messages land here.
  std::string console;
};

/// The executable that starts the program: the built tallymoor, or the one
/// the environment variable TALLYMOOR_COMMAND names, taken whole (blanks
/// and all). Another platform's runner names a launcher there that starts
/// its program under wine, qemu or DOSBox.
std::string ProgramCommand();

/// Runs `prefix` + the program + `arguments` with exactly `environment`, in
/// `working_dir` when it is not empty.
ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::vector<std::string>& prefix = {},
                      const std::string& working_dir = "");

/// Runs `command` (its first word found on PATH) as `RunProgram` runs the
/// program: with exactly `environment`, in `working_dir` when not empty.
ProgramRun RunCommand(const std::vector<std::string>& command,
                      const std::vector<std::string>& environment,
                      const std::string& working_dir = "");

/// Test files: whole bytes in, whole bytes out.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

/// Every regular file of a directory, name to bytes.
std::map<std::string, std::string> DirectoryFiles(const std::string& dir);

/// A new empty directory under the system's temporary directory, removed
/// with all it holds when the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

}  // namespace tallymoor

#endif  // TALLYMOOR_TESTS_RUN_PROGRAM_H_
