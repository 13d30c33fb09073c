// hostile_names_test.cc: score names and directory entries that try to lead
// the program out of FBB's directory or into a device; nothing outside the
// directory may change but what a link there already points at.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace tallymoor {
namespace {

namespace fs = std::filesystem;

// Every entry under `root`, links not followed: relative path to its kind
// and content.
void Snapshot(const fs::path& root, const fs::path& dir,
              std::map<std::string, std::string>& entries) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(root).string();
    fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      entries[name] = "file " + ReadBytes(entry.path().string());
    } else if (fs::is_directory(status)) {
      entries[name] = "directory";
      Snapshot(root, entry.path(), entries);
    } else {
      entries[name] = "special";
    }
  }
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  Snapshot(root, root, entries);
  return entries;
}

void Link(const std::string& target, const std::string& path) {
  ASSERT_EQ(0, symlink(target.c_str(), path.c_str())) << path;
}

void BindSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  close(fd);  // the entry stays; opening it as a file must still fail
}

struct HostileCase {
  const char* why;
  std::string name;  ///< columns 16 to 24 of the GO line
  std::function<void(const std::string& fbb)> setup;
  int status;
  /// Files the run creates in FBB's directory, each then holding the report.
  std::vector<std::string> created;
  /// A file outside the directory that a link in it leads to, and which
  /// therefore gets the report.
  const char* linked_outside = nullptr;
};

const std::string kVictim = "outside/victim.txt";

const HostileCase kCases[] = {
    {"two dots name the parent directory", "..       ", nullptr, 5, {}},
    {"one dot names the directory itself", ".        ", nullptr, 5, {}},
    {"three dots are an ordinary name inside", "...", nullptr, 0, {"..."}},
    {"NUL bytes only give an empty name: the directory",
     std::string(9, '\0'),
     nullptr,
     5,
     {}},
    {"control bytes are refused: no file holds them on DOS or Windows",
     "\x01\x02\tA\x7f\x1b",
     nullptr,
     5,
     {}},
    {"an LF is refused likewise", "A\nB.SC", nullptr, 5, {}},
    {"bytes above 127 stay in the name, inside",
     "\x82\xe9\xfe\xff.SC",
     nullptr,
     0,
     {"\x82\xe9\xfe\xff.SC"}},
    {"a DOS device name is a plain file here", "CON", nullptr, 0, {"CON"}},
    {"a link to a file outside is followed as the file system says",
     "LINK.SC",
     [](const std::string& fbb) { Link("../" + kVictim, fbb + "/LINK.SC"); },
     0,
     {},
     "outside/victim.txt"},
    {"a dangling link creates nothing outside: file not found",
     "DANGLE.SC",
     [](const std::string& fbb) {
       Link("../outside/created.txt", fbb + "/DANGLE.SC");
     },
     2,
     {}},
    {"a dangling link met by its other case: file not found",
     "DANGLE.SC",
     [](const std::string& fbb) {
       Link("../outside/created.txt", fbb + "/dangle.sc");
     },
     2,
     {}},
    {"a dangling link in capitals met by small letters: file not found",
     "dangle.sc",
     [](const std::string& fbb) {
       Link("../outside/created.txt", fbb + "/DANGLE.SC");
     },
     2,
     {}},
    {"a dangling absolute link creates nothing: file not found",
     "ABS.SC",
     [](const std::string& fbb) {
       Link(fbb + "/../outside/created.txt", fbb + "/ABS.SC");
     },
     2,
     {}},
    {"a link to a directory outside cannot be opened",
     "OUTDIR",
     [](const std::string& fbb) { Link("../outside/dir", fbb + "/OUTDIR"); },
     5,
     {}},
    {"a link to the parent cannot be opened",
     "UP",
     [](const std::string& fbb) { Link("..", fbb + "/UP"); },
     5,
     {}},
    {"a link to a character device is refused",
     "NULL.SC",
     [](const std::string& fbb) { Link("/dev/null", fbb + "/NULL.SC"); },
     5,
     {}},
    {"a link to a FIFO outside is refused without blocking",
     "PIPE.SC",
     [](const std::string& fbb) {
       ASSERT_EQ(0, mkfifo((fbb + "/../outside/pipe").c_str(), 0666));
       Link("../outside/pipe", fbb + "/PIPE.SC");
     },
     5,
     {}},
    {"a socket is no file: access denied",
     "SOCK.SC",
     [](const std::string& fbb) { BindSocket(fbb + "/SOCK.SC"); },
     5,
     {}},
    {"a link to itself: path not found",
     "LOOP.SC",
     [](const std::string& fbb) { Link("LOOP.SC", fbb + "/LOOP.SC"); },
     3,
     {}},
};

TEST(HostileNames, NothingOutsideFbbChanges) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.why);
    TempDir root;
    std::string fbb = root / "fbb";
    fs::create_directories(fbb);
    fs::create_directories(root / "outside/dir");
    WriteBytes(root / kVictim, "victim's own text\r\n");
    if (c.setup) c.setup(fbb);
    std::string report =
        "GO_HIGHSCORE : " + c.name + "\r\nscore 42\r\n" + "STOP_HIGHSCORE\r\n";
    WriteBytes(root / "outside/report.txt", report);
    std::map<std::string, std::string> before = Snapshot(root.path());

    ProgramRun run = RunProgram({root / "outside/report.txt"}, {"FBB=" + fbb});

    EXPECT_EQ(c.status, run.exit_status) << run.standard_output;
    if (c.status == 0) {
      EXPECT_EQ("", run.standard_output);
    } else {
      char message[32];
      std::snprintf(message, sizeof message, "Runtime error %03d at ",
                    c.status);
      EXPECT_TRUE(run.standard_output.starts_with(message))
          << run.standard_output;
    }
    std::map<std::string, std::string> expected = before;
    for (const std::string& name : c.created) {
      expected["fbb/" + name] = "file " + report;
    }
    if (c.linked_outside != nullptr) {
      expected[c.linked_outside] += report;
    }
    EXPECT_EQ(expected, Snapshot(root.path()));
  }
}

}  // namespace
}  // namespace tallymoor
