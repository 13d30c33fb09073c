// dosbox_batch.h: runs batch files under DOSBox and reads back what the DOS
// tests need from the tree it leaves: the exit status through IF ERRORLEVEL,
// the console from the screen dump that SCREEN.COM writes, and the files.
#ifndef TALLYMOOR_TESTS_DOS_DOSBOX_BATCH_H_
#define TALLYMOOR_TESTS_DOS_DOSBOX_BATCH_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace tallymoor::dos_test {

/// A path and its bytes; a path that ends in "/" is a folder.
using TreeFiles = std::map<std::string, std::string>;

/// A file of the DOS build (TALLYMOR.COM, SCREEN.COM, DOSTEST.COM): in
/// build-dos/ of the checkout, or where TALLYMOOR_DOS_BUILD points.
std::string DosBuildFile(const std::string& name);

/// A file of the checkout, by its path inside it.
std::string SourceFile(const std::string& path);

/// The bytes of a batch file: DOS lines, each ended in CR LF.
std::string BatchBytes(const std::vector<std::string>& lines);

/// Batch lines that write the exit status of the command before them to
/// `target`. DOSBox shows it only to IF ERRORLEVEL, which is true for the
/// status and every lower number, so the lines climb; an IF whose condition
/// is false still empties its redirect target, so one ECHO writes at the
/// end.
std::vector<std::string> StatusLines(const std::string& target);

/// The status those lines wrote.
int ReadStatus(const std::string& path);

/// The console text a run left on a cleared screen: the rows above the
/// cursor, each without its trailing blanks and ended in CR LF, then the
/// cursor's row up to the cursor. The square, byte 254, comes back as the
/// UTF-8 square the other platforms' tests compare with.
std::string ConsoleText(const std::string& dump);

/// The video mode SCREEN.COM found.
int ScreenMode(const std::string& dump);

/// Lays `files` out under `folder`, making the folders they need.
void LayOut(const std::string& folder, const TreeFiles& files);

/// Every regular file under `folder`, by its path from there with "/".
TreeFiles FilesUnder(const std::string& folder);

/// A new folder under the system's temporary folder, to be DOSBox's C:,
/// removed with all it holds (and DOSBox's settings beside it) when the
/// object is destroyed.
class DriveC {
 public:
  explicit DriveC(const std::string& prefix);
  ~DriveC();
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

/// One DOSBox without window or sound, running C:\`batch` with the host
/// folder `drive_c` as C:; the batch must end with EXIT. With
/// `unprivileged`, a root caller runs DOSBox as user nobody, to whom the
/// tree is given: the host's root may write a read-only file. `mounts` are
/// DOSBox's commands for further drives ("mount d /tmp/x -t cdrom").
class DosboxRun {
 public:
  DosboxRun(const std::string& drive_c, const std::string& batch,
            bool unprivileged = false,
            const std::vector<std::string>& mounts = {});
  ~DosboxRun();
  DosboxRun(const DosboxRun&) = delete;
  DosboxRun& operator=(const DosboxRun&) = delete;
  /// Waits for DOSBox to end, at most `timeout_seconds`: empty when it
  /// ended well, else what went wrong.
  std::string Wait(int timeout_seconds);

 private:
  pid_t child_ = -1;
};

}  // namespace tallymoor::dos_test

#endif  // TALLYMOOR_TESTS_DOS_DOSBOX_BATCH_H_
