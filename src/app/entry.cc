// entry.cc: the program entry.
#include "app/entry.h"

#include "app/messages.h"
#include "filing/fbb_dir.h"
#include "filing/file_reports.h"
#include "platform/process.h"

namespace tallymoor {

namespace {

constexpr std::string_view kFbbPrefix = "FBB=";

void ShowSetupMessage() {
  ShowBanner();
  for (std::string_view line : kSetupMessageLines) ShowLine(line);
  ShowLine("");
}

}  // namespace

std::string FbbSetting() {
  std::optional<std::string> entry = FirstEnvironmentEntry(kFbbPrefix);
  return entry ? entry->substr(kFbbPrefix.size()) : std::string();
}

bool ArgumentCountValid(std::size_t argument_count) {
  return argument_count >= 1 && argument_count <= 3;
}

int RunEntry(OsFiles& files, const std::vector<std::string>& arguments,
             const std::string& fbb_setting) {
  StoreFbbDir(fbb_setting);
  if (FbbDir().empty()) {
    ShowSetupMessage();
    return 0;
  }
  if (!ArgumentCountValid(arguments.size())) {
    ShowBanner();
    ShowLine(kArgumentMessageLine);
    return 0;
  }
  FileReports(files, arguments.front());
  return 0;
}

}  // namespace tallymoor
