// line_file_test.cc: the DOS line rules of LineFile, on byte fixtures held
// in memory.
#include "textfile/line_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fake_files.h"

namespace tallymoor {
namespace {

std::vector<std::string> ReadAllLines(const std::string& bytes) {
  FakeFiles files;
  files.entries["r"].bytes = bytes;
  LineFile file(files);
  OpenForReading(file, "r");
  std::vector<std::string> lines;
  while (!AtEnd(file)) lines.emplace_back(ReadLine(file).View());
  CloseFile(file);
  return lines;
}

const std::string k127(127, 'x');
const std::string k300(300, 'a');

struct ReadCase {
  const char* why;
  std::string bytes;
  std::vector<std::string> lines;
};

const ReadCase kReadCases[] = {
    {"CR LF ends a line", "A\r\nB", {"A", "B"}},
    {"LF alone stays inside the line", "A\nB\r\n", {"A\nB"}},
    {"CR CR LF gives an empty line", "A\r\r\nB", {"A", "", "B"}},
    {"CR LF alone is one empty line", "\r\n", {""}},
    {"an empty file has no lines", "", {}},
    {"the last line needs no CR", "A\r\nlast", {"A", "last"}},
    {"a lone CR ends a line", "A\rB", {"A", "B"}},
    {"Ctrl-Z ends the text mid-line",
     "A\x1a"
     "B\r\n",
     {"A"}},
    {"Ctrl-Z at the start",
     "\x1a"
     "A\r\n",
     {}},
    {"Ctrl-Z after the last line", "A\r\n\x1a", {"A"}},
    {"a long line keeps 255 characters",
     k300 + "\r\nB",
     {std::string(255, 'a'), "B"}},
    {"255 characters are kept whole",
     std::string(255, 'b') + "\r\n",
     {std::string(255, 'b')}},
    {"LF-only lines read as one line of 255",
     std::string(200, 'c') + "\n" + std::string(200, 'd') + "\n",
     {std::string(200, 'c') + "\n" + std::string(54, 'd')}},
    {"CR last in a buffer load, LF first in the next",
     k127 + "\r\nB",
     {k127, "B"}},
    {"CR CR LF across a buffer boundary",
     std::string(126, 'x') + "\r\r\nB",
     {std::string(126, 'x'), "", "B"}},
    {"CR last in the file", "A\r", {"A"}},
    {"Ctrl-Z first in a buffer load",
     std::string(128, 'x') + "\x1a"
                             "B",
     {std::string(128, 'x')}},
    {"a 300-byte line across three loads, then more",
     std::string(250, 'y') + k300 + "\r\nnext\r\n",
     {std::string(250, 'y') + std::string(5, 'a'), "next"}},
    {"every byte but CR and Ctrl-Z is text",
     std::string("\0\t\xff\x1b", 4),
     {std::string("\0\t\xff\x1b", 4)}},
};

TEST(LineFileRead, FollowsDosLineRules) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes));
  }
}

TEST(LineFileRead, StopsInFrontOfCtrlZ) {
  FakeFiles files;
  files.entries["r"].bytes =
      "A\x1a"
      "B\r\n";
  LineFile file(files);
  OpenForReading(file, "r");
  EXPECT_EQ("A", ReadLine(file).View());
  EXPECT_TRUE(AtEnd(file));
  EXPECT_EQ("", ReadLine(file).View());
  EXPECT_TRUE(AtEnd(file));
  CloseFile(file);
}

TEST(LineFileRead, BindsThePathBeforeItsFirstNul) {
  FakeFiles files;
  files.entries["abcd"].bytes = "A\r\n";
  std::string path("abcd\0efg", 8);
  EXPECT_TRUE(FileExists(files, path));
  LineFile file(files);
  OpenForReading(file, path);
  EXPECT_EQ("abcd", file.path);
  EXPECT_EQ("A", ReadLine(file).View());
  CloseFile(file);
}

// Writes `lines` to a file that holds `before`, by appending or creating.
std::string AfterWriting(const std::string* before,
                         const std::vector<std::string>& lines, bool create) {
  FakeFiles files;
  if (before) files.entries["w"].bytes = *before;
  LineFile file(files);
  if (before && !create) {
    OpenForAppend(file, "w");
  } else {
    CreateFile(file, "w");
  }
  for (const std::string& line : lines) WriteLine(file, Text255(line));
  CloseFile(file);
  return files.entries["w"].bytes;
}

struct WriteCase {
  const char* why;
  std::optional<std::string> before;  // nothing: the file is created
  std::vector<std::string> lines;
  std::string after;
  bool create = false;  // CreateFile even where the file is there
};

const WriteCase kWriteCases[] = {
    {"lines end in CR LF", std::nullopt, {"A", "B"}, "A\r\nB\r\n"},
    {"an empty text writes CR LF only", std::nullopt, {""}, "\r\n"},
    {"no lines, no bytes, no Ctrl-Z", std::nullopt, {}, ""},
    {"lines across many buffers",
     std::nullopt,
     {std::string(255, 'p'), std::string(255, 'q')},
     std::string(255, 'p') + "\r\n" + std::string(255, 'q') + "\r\n"},
    {"append after the last byte",
     std::string("OLD\r\n"),
     {"N"},
     "OLD\r\nN\r\n"},
    {"append over a trailing Ctrl-Z",
     std::string("ABC\x1a"),
     {"N"},
     "ABCN\r\n"},
    {"the first Ctrl-Z of the tail cuts all after it",
     std::string("AB\x1a"
                 "C\x1a"
                 "D"),
     {"N"},
     "ABN\r\n"},
    {"a Ctrl-Z first in the 128-byte window is cut",
     std::string("\x1a") + std::string(127, 'w'),
     {"N"},
     "N\r\n"},
    {"a Ctrl-Z before the 128-byte window stays",
     std::string("\x1a") + std::string(128, 'w'),
     {"N"},
     std::string("\x1a") + std::string(128, 'w') + "N\r\n"},
    {"a cut that brings a Ctrl-Z within 128 bytes of the end cuts again",
     "x\x1a\x1a" + std::string(127, 'y'),
     {"N"},
     "xN\r\n"},
    {"Ctrl-Z 128 bytes apart: the chain is cut to its first",
     "T\x1a" + std::string(127, 'a') + "\x1a" + std::string(127, 'b') + "\x1a" +
         std::string(127, 'c'),
     {"N"},
     "TN\r\n"},
    {"Ctrl-Z 129 bytes apart: out of reach of the new end, it stays",
     "T\x1a" + std::string(128, 'a') + "\x1a" + std::string(127, 'b'),
     {"N"},
     "T\x1a" + std::string(128, 'a') + "N\r\n"},
    {"NUL bytes at the end, a crash's leftover, are cut before the Ctrl-Z",
     "OLD\r\n\x1a" + std::string(200, '\0'),
     {"N"},
     "OLD\r\nN\r\n"},
    {"a run of NUL bytes longer than the 128-byte window is cut whole",
     "OLD\r\n" + std::string(668, '\0'),
     {"N"},
     "OLD\r\nN\r\n"},
    {"NUL bytes and Ctrl-Z in turn are cut until neither is left",
     "OLD\r\n" + std::string(3, '\0') + "\x1a" + std::string(130, '\0'),
     {"N"},
     "OLD\r\nN\r\n"},
    {"a file of NUL bytes alone is cut to nothing",
     std::string(300, '\0'),
     {"N"},
     "N\r\n"},
    {"a NUL byte inside the text stays",
     std::string("A\0B\r\n", 5),
     {"N"},
     std::string("A\0B\r\nN\r\n", 8)},
    {"appending to an empty file", std::string(), {"N"}, "N\r\n"},
    {"creating keeps a file another run made meanwhile, as appending does",
     std::string("THEIRS\r\n\x1a"),
     {"MINE"},
     "THEIRS\r\nMINE\r\n",
     true},
};

TEST(LineFileWrite, WritesDosText) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.after,
              AfterWriting(c.before ? &*c.before : nullptr, c.lines, c.create));
  }
}

TEST(LineFileWrite, DiskBufferGoesOutOnlyWhenFullOrClosed) {
  FakeFiles files;
  LineFile file(files);
  CreateFile(file, "w");
  auto writes = [&] { return static_cast<int>(files.Calls(FileOp::kWrite)); };
  WriteLine(file, Text255("short"));
  EXPECT_EQ(0, writes());
  WriteLine(file, Text255(std::string(130, 'x')));  // fills 128 bytes once
  EXPECT_EQ(1, writes());
  CloseFile(file);
  EXPECT_EQ(2, writes());
  EXPECT_EQ(7u + 132u, files.entries["w"].bytes.size());
}

TEST(LineFileWrite, DeviceGetsEveryLineAtOnceAndNoTailSearch) {
  FakeFiles files;
  files.entries["dev"].device = true;
  files.entries["dev"].bytes = "\x1a";
  LineFile file(files);
  OpenForAppend(file, "dev");
  EXPECT_TRUE(IsDevice(file));
  WriteLine(file, Text255("AB"));
  EXPECT_EQ("AB\r\n", files.entries["dev"].bytes);
  for (FileOp op :
       {FileOp::kSize, FileOp::kReadAt, FileOp::kTruncate, FileOp::kLock}) {
    EXPECT_EQ(0u, files.Calls(op));
  }
  CloseFile(file);
}

TEST(LineFileWrite, ReopeningWritesOutTheOpenFileFirst) {
  FakeFiles files;
  LineFile file(files);
  CreateFile(file, "one");
  WriteLine(file, Text255("A"));
  CreateFile(file, "two");
  EXPECT_EQ("A\r\n", files.entries["one"].bytes);
  EXPECT_EQ(1u, files.OpenHandles());
  CloseFile(file);
  EXPECT_EQ(0u, files.OpenHandles());
}

// A file destroyed while open (a stop unwinding past it) gives its handle
// back, and is no reader any more: a later cut of the same file by a
// writer, which ends every reader of it there, must not reach it.
TEST(LineFileLifetime, DestroyedWhileOpenLeavesNoHandleAndNoReader) {
  FakeFiles files;
  files.entries["r"].bytes = "A\r\n\x1a";
  std::optional<LineFile> reader;
  reader.emplace(files);
  OpenForReading(*reader, "r");
  reader.reset();  // its storage stays, as a stale pointer would find it
  EXPECT_EQ(0u, files.OpenHandles());

  LineFile writer(files);
  OpenForAppend(writer, "r");  // cuts the Ctrl-Z
  WriteLine(writer, Text255("B"));
  CloseFile(writer);
  EXPECT_EQ("A\r\nB\r\n", files.entries["r"].bytes);
  EXPECT_EQ(0u, files.OpenHandles());
}

struct StopCase {
  const char* why;
  std::optional<FileOp> failing;  // fails with `number` when set
  void (*run)(LineFile& file);
  int number;
};

const StopCase kStopCases[] = {
    {"closing twice", std::nullopt,
     [](LineFile& f) {
       OpenForReading(f, "r");
       CloseFile(f);
       CloseFile(f);
     },
     103},
    {"reading a writing file", std::nullopt,
     [](LineFile& f) {
       CreateFile(f, "w");
       ReadLine(f);
     },
     104},
    {"AtEnd on a closed file", std::nullopt, [](LineFile& f) { AtEnd(f); },
     104},
    {"writing a reading file", std::nullopt,
     [](LineFile& f) {
       OpenForReading(f, "r");
       WriteLine(f, Text255("A"));
     },
     105},
    {"opening a missing file", std::nullopt,
     [](LineFile& f) { OpenForReading(f, "missing"); }, 2},
    {"opening a directory", std::nullopt,
     [](LineFile& f) { OpenForReading(f, "d"); }, 5},
    {"a failed read", FileOp::kRead,
     [](LineFile& f) {
       OpenForReading(f, "r");
       AtEnd(f);
     },
     161},
    {"a failed close", FileOp::kClose,
     [](LineFile& f) {
       OpenForReading(f, "r");
       CloseFile(f);
     },
     6},
    {"a failed size query leaves no place to append", FileOp::kSize,
     [](LineFile& f) { OpenForAppend(f, "r"); }, 6},
    {"a failed positioning after the text", FileOp::kSeek,
     [](LineFile& f) { OpenForAppend(f, "r"); }, 162},
    {"a failed lock", FileOp::kLock, [](LineFile& f) { CreateFile(f, "w"); },
     4},
    {"a disk that takes fewer bytes is full", std::nullopt,
     [](LineFile& f) {
       CreateFile(f, "w");
       WriteLine(f, Text255("twelve bytes"));
       CloseFile(f);
     },
     101},
};

TEST(LineFileDeathTest, FailuresStopWithTheirNumber) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.why);
    FakeFiles files;
    files.entries["r"].bytes = "A\r\n";
    files.entries["d"].directory = true;
    files.space = 10;
    files.fail_op = c.failing;
    files.fail_error = c.number;
    EXPECT_EXIT(
        {
          LineFile file(files);
          c.run(file);
        },
        ::testing::ExitedWithCode(c.number), "");
  }
}

TEST(LineFileWrite, DeviceThatTakesFewerBytesIsNoError) {
  FakeFiles files;
  files.entries["dev"].device = true;
  files.space = 2;
  LineFile file(files);
  CreateFile(file, "dev");
  WriteLine(file, Text255("ABCDEF"));
  CloseFile(file);
  EXPECT_EQ("AB", files.entries["dev"].bytes);
}

}  // namespace
}  // namespace tallymoor
