// fake_run.cc: a run in a child, which sends back what it left.
#include "fake_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/entry.h"
#include "platform/process.h"
#include "textfile/end_run.h"

namespace tallymoor {

namespace {

// Sends what a child's run left to its parent: records of a length and the
// bytes, the files first (each with what a crash could take of it), then
// the struck operations.
void SendString(int to, const std::string& bytes) {
  std::string record = std::to_string(bytes.size()) + ":" + bytes;
  for (std::size_t at = 0; at < record.size();) {
    ssize_t put = write(to, record.data() + at, record.size() - at);
    if (put <= 0) _exit(99);
    at += static_cast<std::size_t>(put);
  }
}

void SendOutcome(int to, const FakeFiles& files) {
  SendString(to, std::to_string(files.entries.size()));
  for (const auto& [path, entry] : files.entries) {
    SendString(to, path);
    SendString(to, entry.bytes);
    const Durability& durability = entry.durability;
    SendString(to, durability.name_synced ? "1" : "0");
    SendString(to, durability.synced);
    SendString(to, std::to_string(durability.changes.size()));
    for (const Change& change : durability.changes) {
      SendString(to, change.cut ? "1" : "0");
      SendString(to, std::to_string(change.offset));
      SendString(to, change.bytes);
    }
  }
  SendString(to, std::to_string(files.struck.size()));
  for (const Struck& s : files.struck) {
    SendString(to, std::to_string(static_cast<int>(s.op)));
    SendString(to, std::to_string(s.error));
    SendString(to, std::to_string(s.open_handles));
  }
}

struct Reader {
  std::string all;
  std::size_t at = 0;
  std::string Next() {
    std::size_t colon = all.find(':', at);
    if (colon == std::string::npos) throw std::runtime_error("child's record");
    std::size_t size = std::stoul(all.substr(at, colon - at));
    std::string bytes = all.substr(colon + 1, size);
    at = colon + 1 + size;
    return bytes;
  }
  std::size_t Count() { return std::stoul(Next()); }
};

// Set in the child of RunInChild: the files its run works on, and the pipe
// that takes what the run left.
const FakeFiles* child_files = nullptr;
int child_pipe = -1;

}  // namespace

// The end of the process for a binary with fake runs, linked in place of
// the platform's (platform/end_process.cc) as the fuzzers' stand-in is: in
// the child of RunInChild it sends what the run left and ends the child at
// once, since the test process's own exit handlers (a sanitizer build's
// leak check among them) are not the child's business; anywhere else it
// ends the process as the platform's does.
void EndProcess(int status) {
  if (child_files == nullptr) std::exit(status);
  SendOutcome(child_pipe, *child_files);
  _exit(status);
}

// The child's standard output comes on one pipe, what its run left on the
// other.
FakeRun RunInChild(FakeFiles& files, const std::string& report_path,
                   const std::string& fbb) {
  int out[2], left[2];
  if (pipe(out) != 0 || pipe(left) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(out[0]);
    close(left[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    // The child ends with the run, which reports what it left on its way
    // out (EndProcess above).
    child_files = &files;
    child_pipe = left[1];
    EndRun(RunEntry(files, {report_path}, fbb));
  }
  close(out[1]);
  close(left[1]);
  FakeRun outcome;
  Reader reader;
  char chunk[4096];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
    outcome.standard_output.append(chunk, static_cast<std::size_t>(got));
  }
  for (ssize_t got; (got = read(left[0], chunk, sizeof chunk)) > 0;) {
    reader.all.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  close(left[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  for (std::size_t n = reader.Count(); n > 0; --n) {
    std::string path = reader.Next();
    outcome.files[path] = reader.Next();
    Durability& durability = outcome.durability[path];
    durability.name_synced = reader.Count() != 0;
    durability.synced = reader.Next();
    for (std::size_t c = reader.Count(); c > 0; --c) {
      Change change;
      change.cut = reader.Count() != 0;
      change.offset = reader.Count();
      change.bytes = reader.Next();
      durability.changes.push_back(std::move(change));
    }
  }
  for (std::size_t n = reader.Count(); n > 0; --n) {
    auto op = static_cast<FileOp>(reader.Count());
    int error = static_cast<int>(reader.Count());
    outcome.struck.push_back({op, error, reader.Count()});
  }
  return outcome;
}

}  // namespace tallymoor
