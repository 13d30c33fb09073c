// dosbox_batch.cc: DOSBox batches for the DOS tests, and the tree they
// leave.
#include "dos/dosbox_batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "run_program.h"

extern char** environ;

namespace tallymoor::dos_test {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Uses lchown so that a symbolic link itself changes hands and not what it points to. The iterator
// yields what lies under the tree but not its root, which is why the root is given away first. The
// user's number serves as the group's too.
void GiveTree(const std::string& tree, uid_t user) {
  if (lchown(tree.c_str(), user, user) != 0)
    throw std::runtime_error("cannot give away " + tree);
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(tree)) {
    if (lchown(entry.path().c_str(), user, user) != 0)
      throw std::runtime_error("cannot give away " + entry.path().string());
  }
}

}  // namespace

std::string DosBuildFile(const std::string& name) {
  const char* build = std::getenv("TALLYMOOR_DOS_BUILD");
  std::string folder =
      build != nullptr && *build != '\0' ? build : SourceFile("build-dos");
  return folder + "/" + name;
}

std::string SourceFile(const std::string& path) {
  return std::string(TALLYMOOR_SOURCE_DIR) + "/" + path;
}

std::string BatchBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> StatusLines(const std::string& target) {
  std::vector<std::string> lines = {"SET E=0"};
  // With status 3 the tests for 1, 2 and 3 hold and that for 4 fails, so E ends as 3. With status
  // 0 none holds, and the 0 set first stays.
  for (int n = 1; n < 256; ++n) {
    lines.push_back("IF ERRORLEVEL " + std::to_string(n) +
                    " SET E=" + std::to_string(n));
  }
  lines.push_back("ECHO %E%>" + target);
  return lines;
}

int ReadStatus(const std::string& path) {
  std::string text = ReadBytes(path);
  // When nothing but blanks is there, find_last_not_of gives npos; npos + 1 is 0, so the whole
  // text goes and the check below throws.
  text.erase(text.find_last_not_of(" \r\n") + 1);
  // At most three digits get through, so stoi can neither overflow nor meet a sign.
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::runtime_error("no status in " + path + ": " + text);
  }
  return std::stoi(text);
}

std::string ConsoleText(const std::string& dump) {
  // The dump is 2003 bytes: 2000 characters, row by row, then the cursor's row at 2000, its column
  // at 2001 and the video mode at 2002.
  if (dump.size() != 80 * 25 + 3)
    throw std::runtime_error("a screen dump of " + std::to_string(dump.size()) +
                             " bytes");
  // Through unsigned char, since a plain char above 127 may be negative and would turn into a huge
  // size_t.
  const std::size_t row = static_cast<unsigned char>(dump[2000]);
  const std::size_t column = static_cast<unsigned char>(dump[2001]);
  std::string text;
  for (std::size_t r = 0; r < row; ++r) {
    std::string line = dump.substr(r * 80, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\r\n";
  }
  // Trailing blanks stay here, as the cursor stands after them. With row 2 and column 5, this
  // takes 5 bytes from offset 160.
  text += dump.substr(row * 80, column);
  std::string console;
  // The square grows from one byte to three, so it is replaced after the rows are cut at 80 bytes
  // each.
  for (char c : text) {
    if (c == '\xFE') {
      console += "\xE2\x96\xA0";
    } else {
      console += c;
    }
  }
  return console;
}

int ScreenMode(const std::string& dump) {
  if (dump.size() != 80 * 25 + 3)
    throw std::runtime_error("a screen dump of " + std::to_string(dump.size()) +
                             " bytes");
  return static_cast<unsigned char>(dump[2002]);
}

void LayOut(const std::string& folder, const TreeFiles& files) {
  fs::create_directories(folder);
  for (const auto& [path, bytes] : files) {
    fs::path host = fs::path(folder) / path;
    if (path.ends_with('/')) {
      fs::create_directories(host);
    } else {
      // Parents are made for each file, so a tree needs no entries for its folders; a "/" entry is
      // for a folder that would otherwise be empty.
      fs::create_directories(host.parent_path());
      WriteBytes(host.string(), bytes);
    }
  }
}

TreeFiles FilesUnder(const std::string& folder) {
  TreeFiles files;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(folder)) {
    // Folders are left out, so an empty one that LayOut made does not show up in the result.
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] =
          ReadBytes(entry.path().string());
    }
  }
  return files;
}

DriveC::DriveC(const std::string& prefix) {
  std::string pattern =
      (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the six X in place, so the pattern must be a writable string and is kept
  // once the call has succeeded.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overloads keep a failed removal from throwing out of the destructor. The "-home"
// name must match the one DosboxRun builds. Declare a DosboxRun after its DriveC, so that DOSBox
// is gone before its tree is.
DriveC::~DriveC() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  fs::remove_all(path_ + "-home", ignored);
}

DosboxRun::DosboxRun(const std::string& drive_c, const std::string& batch,
                     bool unprivileged,
                     const std::vector<std::string>& mounts) {
  // DOSBox keeps its own settings under HOME; keep them out of the user's.
  const std::string home = drive_c + "-home";
  fs::create_directories(home);
  // The settings are copied beside them: another user may not reach the
  // checkout (a home of mode 0700).
  const std::string config = home + "/dosbox.conf";
  fs::copy_file(SourceFile("tests/dos/dosbox.conf"), config,
                fs::copy_options::overwrite_existing);
  std::vector<std::string> words;
  // Without root the flag changes nothing. The trees are given away after the settings are copied,
  // so that the copy changes hands too.
  if (unprivileged && geteuid() == 0) {
    GiveTree(drive_c, kNobody);
    GiveTree(home, kNobody);
    words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
             "--"};
  }
  words.insert(words.end(), {"dosbox", "-conf", config, "-noconsole", "-c",
                             "mount c " + drive_c});
  for (const std::string& mount : mounts) {
    words.insert(words.end(), {"-c", mount});
  }
  // DOSBox takes the -c commands in order: the mounts must come before the change to C: and the
  // batch.
  words.insert(words.end(), {"-c", "c:", "-c", batch});
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (!text.starts_with("SDL_VIDEODRIVER=") &&
        !text.starts_with("SDL_AUDIODRIVER=") && !text.starts_with("HOME=")) {
      environment.push_back(text);
    }
  }
  environment.insert(
      environment.end(),
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home});

  // These arrays point into words and environment, which must not change from here until the exec.
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // execvpe returns only on failure. _exit then skips the exit handlers and stream buffers
    // inherited from the parent, and Wait reports "DOSBox ended with 127".
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

DosboxRun::~DosboxRun() {
  // Wait sets child_ to -1 once it has reaped the child: the old number may belong to another
  // process by then, and kill with -1 would signal every process it may.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
}

std::string DosboxRun::Wait(int timeout_seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end =
      Clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while DOSBox runs, so the loop goes on to check the deadline and sleeps 20
    // ms between looks.
    pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) break;
    if (done < 0 && errno != EINTR) return "waitpid failed";
    if (Clock::now() > end) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
      return "DOSBox still ran after " + std::to_string(timeout_seconds) + " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return WIFEXITED(status)
             ? "DOSBox ended with " + std::to_string(WEXITSTATUS(status))
             : "DOSBox was ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace tallymoor::dos_test
