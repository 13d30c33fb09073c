// run_in_dosbox.cc: tallymoor_dos_runner, the DOS program behind the
// end-to-end tests' command seam (TALLYMOOR_COMMAND). Called as the program
// would be, with the arguments and the exact environment a test gives it,
// it copies the test's temporary folder into a DOSBox tree of 8.3 names,
// runs TALLYMOR.COM there with the host paths turned into DOS paths, copies
// the tree back, and ends with the program's standard output, console (on
// standard error) and exit status.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dos/dosbox_batch.h"
#include "run_program.h"

extern char** environ;

namespace tallymoor::dos_test {
namespace {

namespace fs = std::filesystem;

// The tests' folders: TempDir of tests/run_program.cc.
const std::regex kTestFolder(R"(/[^\s]*?/tallymoor-[A-Za-z0-9]{6})");
const std::string kDosFolder = "C:\\T";

// `text` with the test folder's host path turned into its DOS path.
std::string DosForm(std::string text, const std::optional<std::string>& host) {
  if (!host || text.find(*host) == std::string::npos) return text;
  ReplaceAll(text, *host, kDosFolder);
  ReplaceAll(text, "/", "\\");
  return text;
}

bool IsRealDirectory(const fs::path& path) {
  return fs::is_directory(fs::symlink_status(path));
}

// Brings the tree the run left back to the host folder, byte for byte,
// removing what the run removed.
void CopyBack(const fs::path& staged, const fs::path& host) {
  for (const fs::directory_entry& entry : fs::directory_iterator(host)) {
    if (!fs::exists(fs::symlink_status(staged / entry.path().filename()))) {
      fs::remove_all(entry.path());
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(staged)) {
    const fs::path target = host / entry.path().filename();
    if (IsRealDirectory(entry.path())) {
      fs::create_directories(target);
      CopyBack(entry.path(), target);
    } else if (fs::is_regular_file(entry.path())) {
      std::string bytes = ReadBytes(entry.path().string());
      if (!fs::is_regular_file(target) || ReadBytes(target.string()) != bytes)
        WriteBytes(target.string(), bytes);
    }
  }
}

int Run(const std::vector<std::string>& arguments) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    environment.push_back(*entry);
  std::vector<std::string> texts = arguments;
  texts.insert(texts.end(), environment.begin(), environment.end());
  texts.push_back(fs::current_path().string());
  std::optional<std::string> host;
  for (const std::string& text : texts) {
    std::smatch found;
    if (std::regex_search(text, found, kTestFolder)) {
      host = found.str();
      break;
    }
  }

  DriveC drive("tallymoor-dos");
  if (host) {
    fs::copy(*host, drive / "T",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  for (const char* name : {"TALLYMOR.COM", "SCREEN.COM"})
    fs::copy_file(DosBuildFile(name), drive / name);
  std::vector<std::string> lines = {"@ECHO OFF"};
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string value = DosForm(entry.substr(equals + 1), host);
    ReplaceAll(value, "%", "%%");
    lines.push_back("SET " + entry.substr(0, equals) + "=" + value);
  }
  std::string cwd = DosForm(fs::current_path().string(), host);
  if (cwd.starts_with(kDosFolder)) lines.push_back("CD " + cwd.substr(2));
  std::string tail;
  for (std::size_t n = 0; n < arguments.size(); ++n)
    tail += (n > 0 ? " " : "") + DosForm(arguments[n], host);
  lines.insert(lines.end(),
               {"CLS", "C:\\TALLYMOR.COM " + tail + ">C:\\OUT.TXT"});
  for (const std::string& line : StatusLines("C:\\ST.TXT"))
    lines.push_back(line);
  lines.insert(lines.end(), {"C:\\SCREEN.COM C:\\SCR.BIN", "EXIT"});
  WriteBytes(drive / "RUN.BAT", BatchBytes(lines));
  std::string failure = DosboxRun(drive.path(), "RUN.BAT").Wait(90);
  if (!failure.empty()) throw std::runtime_error(failure);

  if (host) CopyBack(drive / "T", *host);
  std::cout << ReadBytes(drive / "OUT.TXT") << std::flush;
  std::cerr << ConsoleText(ReadBytes(drive / "SCR.BIN")) << std::flush;
  return ReadStatus(drive / "ST.TXT");
}

}  // namespace
}  // namespace tallymoor::dos_test

int main(int argc, char** argv) {
  try {
    return tallymoor::dos_test::Run(
        std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "tallymoor_dos_runner: " << error.what() << "\n";
    return 125;
  }
}
