// filing_fuzzer.cc: a whole filing run over any report file, on real files
// in a temporary directory. Whatever the input, every score file holds whole
// reports in their order, no line is longer than 255 characters plus CR LF,
// and nothing outside FBB's directory is touched.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "filing/fbb_dir.h"
#include "filing/file_reports.h"
#include "fuzz_run.h"
#include "platform/os_file.h"
#include "reference_rules.h"
#include "whole_reports.h"

namespace tallymoor {
namespace {

namespace fs = std::filesystem;

const std::string kOldText = "old report\r\n";
const std::string kSentinel = "outside, never to change\r\n";

[[noreturn]] void Broken(const char* rule, const std::string& detail = "") {
  std::fprintf(stderr, "rule broken: %s %s\n", rule, detail.c_str());
  std::abort();
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// root/fbb is FBB's directory; root/outside and the report file stand
// beside it.
const fs::path& Root() {
  static const fs::path root = [] {
    std::string pattern =
        (fs::temp_directory_path() / "tallymoor-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Broken("mkdtemp");
    fs::create_directory(fs::path(pattern) / "outside");
    Put(fs::path(pattern) / "outside" / "sentinel", kSentinel);
    std::atexit([] { fs::remove_all(Root()); });
    return fs::path(pattern);
  }();
  return root;
}

void CheckRun(const std::string& input) {
  const fs::path fbb = Root() / "fbb";
  const fs::path report = Root() / "report.txt";
  fs::remove_all(fbb);
  fs::create_directory(fbb);
  Put(fbb / "EXIST.SC", kOldText + "\x1a");
  fs::create_symlink("../outside/created", fbb / "DANGLE.SC");
  Put(report, input);

  StoreFbbDir(fbb.string());
  CapturedOutput().clear();
  int status = 0;
  try {
    FileReports(SystemFiles(), report.string());
  } catch (const RunEnded& end) {
    status = end.status;
  }

  std::set<std::string> top, outside;
  for (const auto& entry : fs::directory_iterator(Root())) {
    top.insert(entry.path().filename().string());
  }
  for (const auto& entry : fs::directory_iterator(Root() / "outside")) {
    outside.insert(entry.path().filename().string());
  }
  if (top != std::set<std::string>{"fbb", "outside", "report.txt"} ||
      outside != std::set<std::string>{"sentinel"} ||
      Bytes(Root() / "outside" / "sentinel") != kSentinel) {
    Broken("something outside FBB's directory changed");
  }
  if (Bytes(report) != input) Broken("the report file changed");

  ReferenceReports expected = ReportsOf(input);
  std::size_t filed = 0;
  for (const auto& entry : fs::directory_iterator(fbb)) {
    std::string name = entry.path().filename().string();
    if (name == "DANGLE.SC") {
      if (!entry.is_symlink()) Broken("the dangling link was replaced");
      continue;
    }
    if (entry.is_symlink() || !entry.is_regular_file()) {
      Broken("a run made something other than a file", name);
    }
    std::string bytes = Bytes(entry.path());
    if (name == "EXIST.SC") {
      if (bytes == kOldText + "\x1a") continue;
      if (!bytes.starts_with(kOldText)) Broken("old text lost");
      bytes.erase(0, kOldText.size());
    }
    for (std::size_t at = 0, next; at < bytes.size(); at = next + 2) {
      next = bytes.find("\r\n", at);
      if (next == std::string::npos || next - at > 255) {
        Broken("a line longer than 255 or without CR LF", name);
      }
    }
    if (!WholeReportsIn(bytes, {expected.reports})) {
      Broken("a score file that is not whole reports in order", name);
    }
    filed += bytes.size();
  }
  std::size_t all = 0;
  for (const std::string& r : expected.reports) all += r.size();
  if (status == 0) {
    if (!CapturedOutput().empty()) Broken("output from a run that filed");
    if (expected.stray_stop) Broken("a stray STOP line went unnoticed");
    if (filed != all) Broken("a report was lost or repeated");
  } else {
    static const std::regex kMessage(
        "Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    if (!std::regex_match(CapturedOutput(), kMessage)) {
      Broken("the stop message", CapturedOutput());
    }
    if (filed > all) Broken("more filed than there was");
  }
}

}  // namespace
}  // namespace tallymoor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  tallymoor::CheckRun(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
