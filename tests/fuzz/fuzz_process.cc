// fuzz_process.cc: the process layer for the fuzzers. Linked in place of
// the platform's own, so that a stopped run returns to the fuzzer, which
// can then look at what it left behind.
#include "fuzz_run.h"
#include "platform/process.h"

namespace tallymoor {

std::string& CapturedOutput() {
  static std::string output;
  return output;
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::optional<std::string> FirstEnvironmentEntry(std::string_view) {
  return std::nullopt;
}

void CatchUserBreak() {}

bool UserBreakSeen() { return false; }

void ShowOnConsole(std::string_view) {}

void WriteStandardOutput(std::string_view bytes) {
  CapturedOutput().append(bytes);
}

void EndProcess(int status) { throw RunEnded{status}; }

}  // namespace tallymoor
