// read_rules_fuzzer.cc: any bytes read through LineFile give the lines the
// DOS rules give, write back as those lines with CR LF, and take an append
// after their text, cut at Ctrl-Z as the rules say.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_files.h"
#include "fuzz_run.h"
#include "reference_rules.h"
#include "textfile/line_file.h"

namespace tallymoor {
namespace {

[[noreturn]] void Broken(const char* rule) {
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

void CheckInput(const std::string& bytes) {
  FakeFiles files;
  files.entries["in"].bytes = bytes;
  std::vector<std::string> lines;
  try {
    LineFile in(files);
    OpenForReading(in, "in");
    while (!AtEnd(in)) {
      lines.emplace_back(ReadLine(in).View());
      if (lines.size() > bytes.size() + 1) Broken("reading never ends");
    }
    CloseFile(in);

    LineFile out(files);
    CreateFile(out, "out");
    for (const std::string& line : lines) WriteLine(out, Text255(line));
    CloseFile(out);

    LineFile append(files);
    OpenForAppend(append, "in");
    WriteLine(append, Text255("added"));
    CloseFile(append);
  } catch (const RunEnded&) {
    Broken("a run on a sound file system stopped");
  }
  if (lines != ReferenceLines(bytes)) Broken("lines differ from the rules");
  std::string written;
  for (const std::string& line : lines) {
    if (line.size() > 255) Broken("a line longer than 255");
    written += line + "\r\n";
  }
  if (files.entries["out"].bytes != written) Broken("lines written back");
  if (files.entries["in"].bytes !=
      bytes.substr(0, ReferenceTextEnd(bytes)) + "added\r\n") {
    Broken("append after the text");
  }
}

}  // namespace
}  // namespace tallymoor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  tallymoor::CheckInput(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
