// run_program.h: runs the built program as a user would, in a new session
// without a controlling terminal, and collects all it did.
#ifndef TALLYMOOR_TESTS_RUN_PROGRAM_H_
#define TALLYMOOR_TESTS_RUN_PROGRAM_H_

#include <chrono>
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

/// How long any one run a test starts may take before it is killed: far
/// beyond what a run needs even under an emulator on a busy machine, so
/// that a run that never ends fails its test instead of hanging it.
inline constexpr std::chrono::seconds kRunDeadline{120};

/// Runs `prefix` + the program + `arguments` with exactly `environment`, in
/// `working_dir` when it is not empty.
ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::vector<std::string>& prefix = {},
                      const std::string& working_dir = "");

/// Runs the program once per report path, every run started at the same
/// instant, with FBB set to `fbb`; the results in the order of the paths.
std::vector<ProgramRun> RunAllAtOnce(const std::vector<std::string>& reports,
                                     const std::string& fbb);

/// Runs `command` (its first word found on PATH) as `RunProgram` runs the
/// program: with exactly `environment`, in `working_dir` when not empty.
/// Its session is killed when it has not ended after kRunDeadline; the
/// status is then 128 + SIGKILL and the console says so.
ProgramRun RunCommand(const std::vector<std::string>& command,
                      const std::vector<std::string>& environment,
                      const std::string& working_dir = "");

/// For a case root would pass for the wrong reason (root may write a
/// read-only file): the words that start the program as user nobody when
/// the test runs as root, else the program itself. Nobody may not reach
/// the build folder (a checkout in a home of mode 0700), so what the
/// program's command starts is copied into `dir` first, which is opened to
/// everyone: the program, or a launcher (a script) with the files that lie
/// beside it, which is where a launcher keeps what it starts besides the
/// system's own programs.
std::vector<std::string> ProgramAsNobody(const std::string& dir);

/// Test files: whole bytes in, whole bytes out.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

/// Replaces every `from` in `text` by `to`, left to right.
void ReplaceAll(std::string& text, const std::string& from,
                const std::string& to);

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
