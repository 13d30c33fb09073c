// line_file_bench.cc: throughput of ReadLine and WriteLine, once on an
// in-memory file layer (the cost of the line rules and the 128-byte buffer
// alone) and once on real files (the system calls included, and for
// WriteLine the sync of each pass's file at its close).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_files.h"
#include "platform/os_file.h"
#include "textfile/line_file.h"
#include "textfile/text255.h"

namespace tallymoor {
namespace {

constexpr std::size_t kPassBytes = 1 << 20;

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

void ReadAll(benchmark::State& state, OsFiles& files, const std::string& path,
             std::size_t bytes) {
  for (auto _ : state) {
    LineFile file(files);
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

void WriteAll(benchmark::State& state, OsFiles& files, const std::string& path,
              std::size_t length, auto empty_file) {
  Text255 line(Line(length));
  std::size_t count = kPassBytes / (length + 2);
  for (auto _ : state) {
    state.PauseTiming();
    empty_file();
    state.ResumeTiming();
    LineFile file(files);
    CreateFile(file, path);
    for (std::size_t i = 0; i < count; ++i) WriteLine(file, line);
    CloseFile(file);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * count * (length + 2)));
}

void BM_ReadLineMemory(benchmark::State& state) {
  FakeFiles files;
  files.model_crashes = false;
  std::string& text = files.entries["report"].bytes;
  text = Lines(static_cast<std::size_t>(state.range(0)));
  ReadAll(state, files, "report", text.size());
}

void BM_ReadLineDisk(benchmark::State& state) {
  std::string text = Lines(static_cast<std::size_t>(state.range(0)));
  std::string path = DiskDirectory() / "report";
  std::ofstream(path, std::ios::binary) << text;
  ReadAll(state, SystemFiles(), path, text.size());
}

void BM_WriteLineMemory(benchmark::State& state) {
  FakeFiles files;
  files.model_crashes = false;
  WriteAll(state, files, "score", static_cast<std::size_t>(state.range(0)),
           [&] { files.entries.erase("score"); });
}

void BM_WriteLineDisk(benchmark::State& state) {
  std::string path = DiskDirectory() / "score";
  WriteAll(state, SystemFiles(), path, static_cast<std::size_t>(state.range(0)),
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
