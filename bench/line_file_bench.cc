// line_file_bench.cc: throughput of ReadLine and WriteLine, once on an
// in-memory file layer (the cost of the line rules and the 128-byte buffer
// alone) and once on real files (the system calls included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/os_file.h"
#include "textfile/line_file.h"
#include "textfile/text255.h"

namespace tallymoor {
namespace {

constexpr std::size_t kPassBytes = 1 << 20;

// Regular files held in memory, just enough for LineFile; nothing fails.
class MemoryFiles final : public OsFiles {
 public:
  std::map<std::string, std::string> contents;

  OsOpened Open(const std::string& path, OsOpenMode mode) override {
    if (!contents.contains(path) && mode != OsOpenMode::kCreate) {
      return {-1, 2};
    }
    OsHandle handle = next_handle_++;
    open_[handle] = {&contents[path], 0};
    return {handle, 0};
  }
  OsMoved Read(OsHandle handle, char* into, std::size_t count) override {
    OpenFile& file = open_.at(handle);
    std::size_t got = ReadFrom(file, file.position, into, count);
    file.position += got;
    return {got, 0};
  }
  OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                 std::size_t count) override {
    return {ReadFrom(open_.at(handle), offset, into, count), 0};
  }
  OsMoved Write(OsHandle handle, const char* from, std::size_t count) override {
    OpenFile& file = open_.at(handle);
    std::string& bytes = *file.bytes;
    if (bytes.size() < file.position + count) {
      bytes.resize(file.position + count);
    }
    std::memcpy(bytes.data() + file.position, from, count);
    file.position += count;
    return {count, 0};
  }
  OsSize Size(OsHandle handle) override {
    return {open_.at(handle).bytes->size(), 0};
  }
  int Seek(OsHandle handle, std::uint64_t offset) override {
    open_.at(handle).position = offset;
    return 0;
  }
  int Truncate(OsHandle handle, std::uint64_t length) override {
    open_.at(handle).bytes->resize(length);
    return 0;
  }
  int Lock(OsHandle) override { return 0; }
  int Close(OsHandle handle) override {
    open_.erase(handle);
    return 0;
  }
  bool IsDevice(OsHandle) override { return false; }
  bool Exists(const std::string& path) override {
    return contents.contains(path);
  }
  std::vector<std::string> ListDirectory(const std::string&) override {
    return {};
  }

 private:
  struct OpenFile {
    std::string* bytes;
    std::uint64_t position;
  };
  static std::size_t ReadFrom(const OpenFile& file, std::uint64_t offset,
                              char* into, std::size_t count) {
    const std::string& bytes = *file.bytes;
    if (offset >= bytes.size()) return 0;
    std::size_t got = std::min<std::size_t>(count, bytes.size() - offset);
    std::memcpy(into, bytes.data() + offset, got);
    return got;
  }
  std::map<OsHandle, OpenFile> open_;
  OsHandle next_handle_ = 3;
};

// A line of `length` characters, without its line end.
std::string Line(std::size_t length) {
  std::string line;
  while (line.size() < length) line += "PA3ABC 12840 level 9 ";
  return line.substr(0, length);
}

// One pass's worth of lines of `length` characters, each ended by CR LF.
std::string Lines(std::size_t length) {
  std::string line = Line(length) + "\r\n";
  std::string text;
  while (text.size() + line.size() <= kPassBytes) text += line;
  return text;
}

std::filesystem::path& DiskDirectory() {
  static std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("tallymoor-bench-" + std::to_string(getpid()));
  return dir;
}

void ReadAll(benchmark::State& state, const std::string& path,
             std::size_t bytes) {
  for (auto _ : state) {
    LineFile file;
    OpenForReading(file, path);
    while (!AtEnd(file)) {
      Text255 line = ReadLine(file);
      benchmark::DoNotOptimize(line);
    }
    CloseFile(file);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * bytes));
}

void WriteAll(benchmark::State& state, const std::string& path,
              std::size_t length, auto empty_file) {
  Text255 line(Line(length));
  std::size_t count = kPassBytes / (length + 2);
  for (auto _ : state) {
    state.PauseTiming();
    empty_file();
    state.ResumeTiming();
    LineFile file;
    CreateFile(file, path);
    for (std::size_t i = 0; i < count; ++i) WriteLine(file, line);
    CloseFile(file);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * count * (length + 2)));
}

void BM_ReadLineMemory(benchmark::State& state) {
  MemoryFiles files;
  UseFiles(&files);
  std::string& text = files.contents["report"];
  text = Lines(static_cast<std::size_t>(state.range(0)));
  ReadAll(state, "report", text.size());
  UseFiles(nullptr);
}

void BM_ReadLineDisk(benchmark::State& state) {
  std::string text = Lines(static_cast<std::size_t>(state.range(0)));
  std::string path = DiskDirectory() / "report";
  std::ofstream(path, std::ios::binary) << text;
  ReadAll(state, path, text.size());
}

void BM_WriteLineMemory(benchmark::State& state) {
  MemoryFiles files;
  UseFiles(&files);
  WriteAll(state, "score", static_cast<std::size_t>(state.range(0)),
           [&] { files.contents.erase("score"); });
  UseFiles(nullptr);
}

void BM_WriteLineDisk(benchmark::State& state) {
  std::string path = DiskDirectory() / "score";
  WriteAll(state, path, static_cast<std::size_t>(state.range(0)),
           [&] { std::filesystem::remove(path); });
}

BENCHMARK(BM_ReadLineMemory)->Arg(16)->Arg(38)->Arg(255);
BENCHMARK(BM_ReadLineDisk)->Arg(16)->Arg(38)->Arg(255);
BENCHMARK(BM_WriteLineMemory)->Arg(16)->Arg(38)->Arg(255);
BENCHMARK(BM_WriteLineDisk)->Arg(16)->Arg(38)->Arg(255);

}  // namespace
}  // namespace tallymoor

int main(int argc, char** argv) {
  std::filesystem::create_directories(tallymoor::DiskDirectory());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tallymoor::DiskDirectory());
}
