// dos_program_test.cc: what only the DOS program has, run against
// TALLYMOR.COM under DOSBox by scripts/test-dos.sh: the command tail as DOS
// hands it over, the console on the screen and not in redirected output,
// the screen mode switch, DOS's names and devices, wildcards, SET FBB= in a
// batch, a run with many new score files, and the paths DOSTEST.COM
// raises; then random report files filed by the Linux program and by the
// DOS program, which must leave the same bytes. A DOSBox start costs most
// of a second, so each suite runs all its cases in one batch, each case in
// an 8.3 folder of its own made before the start.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/dosbox_batch.h"
#include "program_texts.h"
#include "run_program.h"
#include "small_disk.h"

namespace tallymoor::dos_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Stop(int number, const std::string& location) {
  char text[40];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number,
                location.c_str());
  return text;
}

std::string ReportTo(const std::string& name) { return Report(name, "x"); }

std::string Numbered(const char* pattern, int n) {
  char text[16];
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

std::string Repeated(const std::string& part, int times,
                     const std::string& between = "") {
  std::string whole;
  for (int i = 0; i < times; ++i) whole += (i > 0 ? between : "") + part;
  return whole;
}

// One DOS-only case: the files of its folder before, the batch lines that
// run it (%D stands for the case's folder, %O for the file that takes
// standard output, %T for `tail`), and what must follow. The folder's files
// after are those before, with `after` laid over them; `after` lists the
// whole folder but the report, and `gone` what is no longer there.
struct DosCase {
  const char* name;
  const char* why;
  TreeFiles before;
  bool appel = false;  // the shipped APPEL.BAT goes into the folder
  std::vector<std::string> read_only = {};
  bool unprivileged = false;
  // When set, LOADFIX takes memory so that about this many KB are left for
  // the run, and MEM's count of them is checked; 0 leaves all there is.
  int free_kb = 0;
  std::vector<std::string> run;
  std::string tail = "";
  int status = 0;
  std::string output = "";
  std::string console = "";
  TreeFiles after = {};
  std::vector<std::string> gone = {};  // files of `before` the run removed
};

TreeFiles ManyScoreFiles() {
  TreeFiles files;
  for (int i = 0; i < 400; ++i) {
    std::string name = Numbered("N%03d.SC", i);
    files["FBB/" + name] = ReportTo(name);
  }
  return files;
}

std::string ManyReports() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += ReportTo(Numbered("N%03d.SC", i));
  return text;
}

// What APPEL.BAT shows when it keeps a report because TALLYMOR could not
// be run. %D stands for the case's folder, as in the batch lines.
std::string Kept() {
  return "APPEL: %D\\REP.TXT is kept: TALLYMOR could not be run.\r\n";
}

// The paragraphs of the least block that holds TALLYMOR.COM's file and its
// program segment prefix: what a DOS needs to load it.
int ImageParagraphs() {
  std::uintmax_t bytes = fs::file_size(DosBuildFile("TALLYMOR.COM")) + 256;
  return static_cast<int>((bytes + 15) / 16);
}

// BLOCKFIT runs TALLYMOR.COM in blocks of `first` to `last` paragraphs,
// each run's output and the memory check after it going to %O.
std::vector<std::string> InBlocks(int first, int last) {
  std::vector<std::string> lines = {"SET FBB=%D\\FBB"};
  for (int block = first; block <= last; ++block) {
    lines.push_back("C:\\BLOCKFIT.COM " + Numbered("%04X", block) +
                    " C:\\TALLYMOR.COM %D\\REP.TXT>>%O");
  }
  return lines;
}

const std::vector<DosCase>& DosCases() {
  const std::string run = "C:\\TALLYMOR.COM %D\\REP.TXT>%O";
  const std::string fbb = "SET FBB=%D\\FBB";
  static const std::vector<DosCase> cases = {
      {.name = "BlanksAndTabsSeparateArguments",
       .why = "blanks and tabs separate arguments: three, so it files",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM  \t %D\\REP.TXT\tB  C \t>%O"},
       .after = {{"FBB/TETRIS.SC", kOneReport}}},
      {.name = "QuotesAreOrdinaryBytes",
       .why = "quotes are ordinary bytes: \"A B\" is two arguments, so four",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM %D\\REP.TXT \"A B\" C>%O"},
       .console = kArgumentMessage},
      {.name = "AQuotedPathNamesNothing",
       .why = "a quoted path is a name with quotes: it names nothing",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM \"%D\\REP.TXT\">%O"}},
      {.name = "ATailOf126BytesIsReadToItsLastByte",
       .why = "a tail of 126 bytes is read to its last byte: four arguments",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "CD %D", "C:\\TALLYMOR.COM%T>%O"},
       .tail = " REP.TXT" + std::string(112, ' ') + " A B C",
       .console = kArgumentMessage},
      {.name = "MessagesGoToTheScreenNotToRedirectedOutput",
       .why = "the messages go to the screen, not to redirected output",
       .before = {{"REP.TXT", kOneReport}},
       .run = {"SET FBB=", run},
       .console = kSetupMessage},
      {.name = "SetWithABlankBeforeTheEqualsSetsNoFbb",
       .why = "SET FBB= with a blank before = sets no FBB",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {"SET FBB =%D\\FBB", run, "SET FBB ="},
       .console = kSetupMessage},
      {.name = "NoArgumentsShowTheArgumentMessage",
       .why = "no arguments: the argument message",
       .before = {{"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM>%O"},
       .console = kArgumentMessage},
      {.name = "TheStopMessageGoesToStandardOutputAlsoToNul",
       .why = "the stop's message goes to standard output, and to NUL",
       .before = {{"REP.TXT", "STOP_HIGHSCORE\r\n"}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM %D\\REP.TXT > NUL"},
       .status = 103},
      {.name = "TheStopMessageInRedirectedOutput",
       .why = "the stop's message in redirected output",
       .before = {{"REP.TXT", "STOP_HIGHSCORE\r\n"}, {"FBB/", ""}},
       .run = {fbb, run},
       .status = 103,
       .output = Stop(103, "0001:00D0")},
      {.name = "AGraphicsScreenIsSwitchedToColourText",
       .why = "a graphics screen is switched to 80x25 colour text first",
       .before = {{"FBB/", ""}},
       .run = {"C:\\SCREEN.COM /GRAPHICS", fbb, "C:\\TALLYMOR.COM>%O"},
       .console = kArgumentMessage},
      {.name = "NulAsScoreNameIsADevice",
       .why = "NUL as score name is a device: 5, nothing written",
       .before = {{"REP.TXT", ReportTo("NUL")}, {"FBB/", ""}},
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0002:0020")},
      {.name = "ConWithAnExtensionIsADevice",
       .why = "CON with an extension is a device too: nothing on the screen",
       .before = {{"REP.TXT", ReportTo("CON.SC")}, {"FBB/", ""}},
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0002:0020")},
      {.name = "PrnIsADevice",
       .why = "PRN is a device: 5",
       .before = {{"REP.TXT", ReportTo("PRN")}, {"FBB/", ""}},
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0002:0020")},
      {.name = "AnEntryFbbWithABlankIsPassedOver",
       .why = "an entry FBB = before FBB= is passed over",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {"SET FBB =C:\\NOWHERE", fbb, run, "SET FBB ="},
       .after = {{"FBB/TETRIS.SC", kOneReport}}},
      {.name = "APathTooLongForDosIsRefusedWithItsNumber",
       .why = "a path too long for DOS is refused with DOS's number",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {"SET FBB=%D\\FBB\\" + Repeated("ABCDEFGH", 12, "\\"), run},
       .status = 3,
       .output = Stop(3, "0001:0020")},
      {.name = "SmallLettersAndATrailingBlankReachTheFile",
       .why = "a name in small letters with a trailing blank reaches the file",
       .before = {{"REP.TXT", ReportTo("tetris.sc ")},
                  {"FBB/TETRIS.SC", "OLD\r\n\x1a"}},
       .run = {fbb, run},
       .after = {{"FBB/TETRIS.SC", "OLD\r\n" + ReportTo("tetris.sc ")}}},
      {.name = "ANameLongerThan8Dot3IsCutToTheExistingFile",
       .why = "a name longer than 8.3 is cut by DOS to the existing file",
       .before = {{"REP.TXT", ReportTo("SCORELIST")},
                  {"FBB/SCORELIS", "OLD\r\n"}},
       .run = {fbb, run},
       .after = {{"FBB/SCORELIS", "OLD\r\n" + ReportTo("SCORELIST")}}},
      {.name = "AGoLineTooShortForANameOpensTheFolder",
       .why = "a GO line too short for a name opens the folder itself: 5",
       .before = {{"REP.TXT", "GO_HIGHSCORE\r\nx\r\n"}, {"FBB/", ""}},
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0001:0030")},
      // A real DOS kernel answers 3 at 0001:0020 here: its search for the
      // folder path with a backslash at its end finds nothing, and the
      // create of that path fails. DOSBox finds the folder.
      {.name = "AGoLineWithBlanksForANameOpensTheFolder",
       .why = "blanks in columns 16 to 24 name the folder itself: 5 in DOSBox",
       .before = {{"REP.TXT", "GO_HIGHSCORE : " + std::string(9, ' ') +
                                  "\r\nx\r\nSTOP_HIGHSCORE\r\n"},
                  {"FBB/", ""}},
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0001:0030")},
      {.name = "AMatchingWildcardPassesTheSearchThenTheOpenFails",
       .why = "a wildcard that matches passes the search; the open fails",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM %D\\R*.TXT>%O"},
       .status = 2,
       .output = Stop(2, "0001:0010")},
      {.name = "AWildcardMatchingNothingIsNoReportFile",
       .why = "a wildcard that matches nothing: no report file, no output",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .run = {fbb, "C:\\TALLYMOR.COM %D\\X?.TXT>%O"}},
      {.name = "AppelBatSetsFbbFilesAndDeletesTheReport",
       .why = "APPEL.BAT sets FBB, files, deletes the report, ERRORLEVEL 0",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .appel = true,
       .run = {"CALL %D\\APPEL.BAT %D\\REP.TXT"},
       .after = {{"FBB/TETRIS.SC", kOneReport}},
       .gone = {"REP.TXT"}},
      // LOADFIX and MEM before it end with 0, which DOS leaves in
      // ERRORLEVEL when it cannot load the program.
      {.name = "AppelBatKeepsTheReportWhenDosCannotLoadTheProgram",
       .why = "APPEL.BAT keeps the report when DOS cannot load TALLYMOR",
       .before = {{"REP.TXT", kOneReport}, {"FBB/", ""}},
       .appel = true,
       .free_kb = 16,
       .run = {"CALL %D\\APPEL.BAT %D\\REP.TXT"},
       .console = Kept()},
      {.name = "AppelBatDeletesAReportWithNothingToFile",
       .why = "APPEL.BAT deletes a report without a GO line: TALLYMOR ran "
              "over it and had nothing to file",
       .before = {{"REP.TXT", "no report here\r\n"}, {"FBB/", ""}},
       .appel = true,
       .run = {"CALL %D\\APPEL.BAT %D\\REP.TXT"},
       .gone = {"REP.TXT"}},
      {.name = "AppelBatNamesAFbbFolderThatIsNotThere",
       .why = "APPEL.BAT with a folder that is not there keeps the report "
              "and names the folder",
       .before = {{"REP.TXT", kOneReport}},
       .appel = true,
       .run = {"CALL %D\\APPEL.BAT %D\\REP.TXT"},
       .status = 3,
       .console = "APPEL: %D\\REP.TXT is kept: there is no folder "
                  "%D\\FBB.\r\nAPPEL: put your FBB folder in the SET FBB= "
                  "line of APPEL.BAT.\r\n"},
      {.name = "AppelBatPassesAStopsNumberOn",
       .why = "APPEL.BAT passes a stop's number on in ERRORLEVEL",
       .before = {{"REP.TXT", "x\r\nSTOP_HIGHSCORE\r\n"}, {"FBB/", ""}},
       .appel = true,
       .run = {"CALL %D\\APPEL.BAT %D\\REP.TXT"},
       .status = 103,
       .console = Stop(103, "0001:00D0")},
      {.name = "FourHundredNewScoreFilesInOneRun",
       .why = "400 new score files in one run: the heap frees what it held",
       .before = {{"REP.TXT", ManyReports()}, {"FBB/", ""}},
       .run = {fbb, run},
       .after = ManyScoreFiles()},
      // The host's root may write a read-only file: this case runs in a
      // DOSBox of an unprivileged user.
      {.name = "AReadOnlyScoreFileIsAccessDenied",
       .why = "a read-only score file is access denied: 5, left as it was",
       .before = {{"REP.TXT", kOneReport}, {"FBB/TETRIS.SC", "OLD\r\n"}},
       .read_only = {"FBB/TETRIS.SC"},
       .unprivileged = true,
       .run = {fbb, run},
       .status = 5,
       .output = Stop(5, "0001:0030")},
      // DOSTEST.COM raises what DOSBox never raises itself.
      {.name = "ACriticalErrorGives150PlusItsCode",
       .why = "a critical error during a call gives 150 plus its code",
       .before = {},
       .run = {"C:\\DOSTEST.COM CRITICAL>%O"},
       .output = "drive not ready: 152\r\nwrite-protected: 150\r\n"
                 "no fault: 2\r\nsuccess forgets it: 0\r\nthen: 2\r\n"},
      {.name = "AUserBreakEndsTheRunWithCaretCAnd255",
       .why = "a user break is noted, and the run ends with ^C and 255",
       .before = {},
       .run = {"C:\\DOSTEST.COM BREAK>%O"},
       .status = 255,
       .output = "break seen\r\n",
       .console = "^C\r\n"},
      {.name = "AfterABreakADeviceReadEndsTheRunAndADiskReadGoesOn",
       .why = "a device may send without end: after a break its read ends",
       .before = {},
       .run = {"C:\\DOSTEST.COM DEVICE>%O"},
       .status = 255,
       .output = "NUL: broken\r\nC:\\DOSTEST.COM: 16\r\n",
       .console = "^C\r\n"},
      {.name = "AClosedStandardHandleIsNeverTakenByAFileOfTheRun",
       .why = "handle 1 closed by the parent is opened on NUL, not reused",
       .before = {},
       .run = {"CD %D", "C:\\DOSTEST.COM STREAMS>%O"},
       .output = "score file on handle 1: no\r\nhandle 1: NUL\r\n",
       .after = {{"STREAMS.SC", ""}}},
      {.name = "SyncCommitsTheFileAndFailsOnAClosedHandle",
       .why = "Sync is DOS's commit file: 0 on an open file, 6 once closed",
       .before = {},
       .run = {"CD %D", "C:\\DOSTEST.COM COMMIT>%O"},
       .output = "Sync: 0\r\nafter the close: 6\r\n",
       .after = {{"COMMIT.SC", "x"}}},
      {.name = "WithoutShareALockIsAnUnknownFunctionAndNoFailure",
       .why = "without SHARE a lock is an unknown function, and no failure",
       .before = {},
       .run = {"C:\\DOSTEST.COM LOCK>%O"},
       .output = "lock: error 1\r\nLock: 0\r\n"},
      // DOSBox starts sp near the top of the segment even when DOS gave
      // a smaller block: only that block tells how much there is.
      {.name = "ABlockOf31KbStopsWith8AndOpensNothing",
       .why = "a block of 31 KB is too little: 8 at 0003:0000, nothing opened",
       .before = {{"REP.TXT", kOneReport}, {"FBB/TETRIS.SC", "OLD\r\n\x1a"}},
       .free_kb = 31,
       .run = {fbb, run},
       .status = 8,
       .output = Stop(8, "0003:0000")},
      // A DOS that loads a program into any block that holds its file
      // (BLOCKFIT does as such a DOS), with the next block right after it:
      // the start must write nothing past the block before it has checked
      // it, or it overwrites that block's control block and DOS halts.
      {.name = "ABlockJustAboveTheImageStopsWith8AndLeavesDosMemoryWhole",
       .why = "blocks from the image's size up stop with 8 and write nothing "
              "past their end",
       .before = {{"REP.TXT", kOneReport}, {"FBB/TETRIS.SC", "OLD\r\n"}},
       .run = InBlocks(ImageParagraphs(), ImageParagraphs() + 16),
       .status = 8,
       .output = Repeated(Stop(8, "0003:0000") + "chain intact\r\n", 17)},
      {.name = "ABlockOf64KbAfterBlockfitFiles",
       .why = "the same loader with a whole segment: it files",
       .before = {{"REP.TXT", kOneReport}, {"FBB/TETRIS.SC", "OLD\r\n"}},
       .run = InBlocks(0x1000, 0x1000),
       .output = "chain intact\r\n",
       .after = {{"FBB/TETRIS.SC", "OLD\r\n" + kOneReport}}},
      {.name = "ABlockOf61KbFiles",
       .why = "a block of 61 KB holds what the program needs: it files",
       .before = {{"REP.TXT", kOneReport}, {"FBB/TETRIS.SC", "OLD\r\n\x1a"}},
       .free_kb = 61,
       .run = {fbb, run},
       .after = {{"FBB/TETRIS.SC", "OLD\r\n" + kOneReport}}},
      {.name = "AFullHeapStopsWith8AndCutsTheScoreFileBack",
       .why = "a full heap stops with 8 and cuts the score file back",
       .before = {{"SCORE.SC", "OLD\r\n\x1a"}},
       .run = {"CD %D", "C:\\DOSTEST.COM MEMORY>%O"},
       .status = 8,
       .output = Stop(8, "0003:0010"),
       .after = {{"SCORE.SC", "OLD\r\n"}}},
  };
  return cases;
}

// What DOSBox leaves free for a program (MEM's count) with tests/dos/
// dosbox.conf; LOADFIX takes the rest of it.
constexpr int kDosboxFreeKb = 632;

// MEM's count of free conventional memory in its output.
int FreeKb(const std::string& mem_output) {
  std::size_t digits = mem_output.find_first_of("0123456789");
  if (digits == std::string::npos ||
      mem_output.find(" Kb free conventional memory") == std::string::npos) {
    throw std::runtime_error("no free memory in MEM's output: " + mem_output);
  }
  return std::stoi(mem_output.substr(digits));
}

std::string CaseFolder(std::size_t index) {
  return Numbered("C%02d", static_cast<int>(index));
}

// The shipped APPEL.BAT with this case's FBB folder in place of C:\FBB.
std::string AppelBat(const std::string& dos_folder) {
  std::string text = ReadBytes(SourceFile("examples/dos/appel.bat"));
  ReplaceAll(text, "\r\n", "\n");
  ReplaceAll(text, "\n", "\r\n");
  ReplaceAll(text, "C:\\FBB", dos_folder + "\\FBB");
  return text;
}

void CopyInto(const std::string& drive_c, const std::string& name) {
  fs::copy_file(DosBuildFile(name), drive_c + "/" + name);
}

// Lays out each case of the half the drive is for, writes its batch, and
// starts DOSBox on it.
std::unique_ptr<DosboxRun> StartCases(const DriveC& drive, bool unprivileged) {
  for (const char* name :
       {"TALLYMOR.COM", "SCREEN.COM", "DOSTEST.COM", "BLOCKFIT.COM"})
    CopyInto(drive.path(), name);
  std::vector<std::string> lines = {"@ECHO OFF"};
  const std::vector<DosCase>& cases = DosCases();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const DosCase& c = cases[n];
    if (c.unprivileged != unprivileged) continue;
    const std::string host = drive / CaseFolder(n);
    const std::string folder = "C:\\" + CaseFolder(n);
    LayOut(host, c.before);
    if (c.appel) LayOut(host, {{"APPEL.BAT", AppelBat(folder)}});
    for (const std::string& path : c.read_only) {
      fs::permissions(host + "/" + path, fs::perms::owner_read |
                                             fs::perms::group_read |
                                             fs::perms::others_read);
    }
    lines.insert(lines.end(), {"CD \\", "CLS"});
    if (c.free_kb > 0) {
      lines.push_back("LOADFIX -" + std::to_string(kDosboxFreeKb - c.free_kb) +
                      ">NUL");
      lines.push_back("MEM>" + folder + "\\MEM.TXT");
    }
    for (std::string line : c.run) {
      ReplaceAll(line, "%D", folder);
      ReplaceAll(line, "%O", folder + "\\OUT.TXT");
      ReplaceAll(line, "%T", c.tail);
      lines.push_back(line);
    }
    for (const std::string& line : StatusLines(folder + "\\ST.TXT"))
      lines.push_back(line);
    if (c.free_kb > 0) lines.push_back("LOADFIX -F>NUL");
    lines.insert(lines.end(),
                 {"C:\\SCREEN.COM " + folder + "\\SCR.BIN", "SET FBB="});
  }
  lines.push_back("EXIT");
  WriteBytes(drive / "CASES.BAT", BatchBytes(lines));
  return std::make_unique<DosboxRun>(drive.path(), "CASES.BAT", unprivileged);
}

class DosOnlyCase : public ::testing::TestWithParam<std::size_t> {
 protected:
  // All the cases run before the first is checked: the plain ones in one
  // DOSBox, the unprivileged one in another, at the same time.
  static void SetUpTestSuite() {
    try {
      plain_ = std::make_unique<DriveC>("tallymoor-doscases");
      unprivileged_ = std::make_unique<DriveC>("tallymoor-doscases");
      std::unique_ptr<DosboxRun> plain_run = StartCases(*plain_, false);
      std::unique_ptr<DosboxRun> unprivileged_run =
          StartCases(*unprivileged_, true);
      setup_error_ = plain_run->Wait(90);
      if (setup_error_.empty()) setup_error_ = unprivileged_run->Wait(90);
    } catch (const std::exception& error) {
      setup_error_ = error.what();
    }
  }

  static void TearDownTestSuite() {
    plain_.reset();
    unprivileged_.reset();
  }

  static std::string HostFolder(std::size_t index) {
    const DriveC& drive =
        DosCases()[index].unprivileged ? *unprivileged_ : *plain_;
    return drive / CaseFolder(index);
  }

  static inline std::unique_ptr<DriveC> plain_, unprivileged_;
  static inline std::string setup_error_;
};

TEST_P(DosOnlyCase, LeavesItsOutputScreenStatusAndFiles) {
  const DosCase& c = DosCases()[GetParam()];
  SCOPED_TRACE(c.why);
  ASSERT_EQ("", setup_error_);
  const std::string host = HostFolder(GetParam());
  TreeFiles got = FilesUnder(host);
  std::string output = got.contains("OUT.TXT") ? got["OUT.TXT"] : "";
  ASSERT_TRUE(got.contains("ST.TXT")) << "the batch wrote no status";
  ASSERT_TRUE(got.contains("SCR.BIN")) << "SCREEN.COM wrote no dump";
  const std::string dump = got["SCR.BIN"];
  if (c.free_kb > 0) {
    ASSERT_TRUE(got.contains("MEM.TXT")) << "MEM wrote nothing";
    EXPECT_NEAR(c.free_kb, FreeKb(got["MEM.TXT"]), 1)
        << "free memory for the run; is kDosboxFreeKb still right?";
  }
  for (const char* run_file : {"OUT.TXT", "ST.TXT", "SCR.BIN", "MEM.TXT"})
    got.erase(run_file);

  TreeFiles want;
  for (const auto& [path, bytes] : c.before) {
    if (!path.ends_with('/')) want[path] = bytes;
  }
  if (c.appel) want["APPEL.BAT"] = AppelBat("C:\\" + CaseFolder(GetParam()));
  for (const auto& [path, bytes] : c.after) want[path] = bytes;
  for (const std::string& path : c.gone) want.erase(path);

  EXPECT_EQ(c.status, ReadStatus(host + "/ST.TXT")) << "exit status";
  EXPECT_EQ(c.output, output) << "standard output";
  std::string console = c.console;
  ReplaceAll(console, "%D", "C:\\" + CaseFolder(GetParam()));
  EXPECT_EQ(console, ConsoleText(dump)) << "screen";
  EXPECT_EQ(3, ScreenMode(dump)) << "screen mode";
  EXPECT_EQ(want, got) << "files";
}

INSTANTIATE_TEST_SUITE_P(Dos, DosOnlyCase,
                         ::testing::Range<std::size_t>(0, DosCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(DosCases()[info.param].name);
                         });

// Runs on drives other than C:, the host folders DOSBox mounts for them:
// each case files C:\Cn\REP.TXT into FBB on its own drive or folder, and
// leaves its standard output, status and screen in C:\Cn.
struct DriveRun {
  std::string fbb;  // the DOS path of FBB's folder
  std::string report;
};

struct DriveRunLeft {
  int status = -1;
  std::string output;
  std::string console;
};

std::vector<DriveRunLeft> RunOnDrives(const std::vector<DriveRun>& runs,
                                      const std::vector<std::string>& mounts,
                                      std::string& failure) {
  DriveC drive("tallymoor-drives");
  CopyInto(drive.path(), "TALLYMOR.COM");
  CopyInto(drive.path(), "SCREEN.COM");
  std::vector<std::string> lines = {"@ECHO OFF"};
  for (std::size_t n = 0; n < runs.size(); ++n) {
    const std::string folder = "C:\\" + CaseFolder(n);
    LayOut(drive / CaseFolder(n), {{"REP.TXT", runs[n].report}});
    lines.insert(lines.end(), {"CLS", "SET FBB=" + runs[n].fbb,
                               "C:\\TALLYMOR.COM " + folder + "\\REP.TXT>" +
                                   folder + "\\OUT.TXT"});
    for (const std::string& line : StatusLines(folder + "\\ST.TXT"))
      lines.push_back(line);
    lines.push_back("C:\\SCREEN.COM " + folder + "\\SCR.BIN");
  }
  lines.push_back("EXIT");
  WriteBytes(drive / "DRIVES.BAT", BatchBytes(lines));
  failure = DosboxRun(drive.path(), "DRIVES.BAT", false, mounts).Wait(90);
  std::vector<DriveRunLeft> left(runs.size());
  for (std::size_t n = 0; failure.empty() && n < runs.size(); ++n) {
    const std::string host = drive / CaseFolder(n);
    left[n] = {ReadStatus(host + "/ST.TXT"), ReadBytes(host + "/OUT.TXT"),
               ConsoleText(ReadBytes(host + "/SCR.BIN"))};
  }
  return left;
}

// The batch files under a user break: BREAKIN.COM, resident, raises one in
// every run of TALLYMOR.COM at its first read, as a Ctrl-C typed while it
// runs would. A run over a disk file still files everything and ends 255,
// which must delete the report (the last run, over the deleted report,
// then leaves 0); a failure after the break keeps its own number, which
// must keep it. Each batch file is the shipped one, with the
// case's folder in its paths.
TEST(DosBreak, BatchFilesDeleteAReportFiledInFullAndKeepAnyOther) {
  struct Row {
    const char* why;
    bool dos_appel;  // else examples/appel.bat, the Windows batch example
    std::string report;
    int status;
    bool kept;
  };
  const std::string failing = kOneReport + "STOP_HIGHSCORE\r\n";
  const std::vector<Row> rows = {
      {"APPEL.BAT, the break after filing: deleted", true, kOneReport, 0,
       false},
      {"APPEL.BAT, a failure, then the break: kept", true, failing, 103, true},
      {"appel.bat, the break after filing: deleted", false, kOneReport, 0,
       false},
      {"appel.bat, a failure, then the break: kept", false, failing, 103, true},
  };
  DriveC drive("tallymoor-break");
  for (const char* name : {"TALLYMOR.COM", "SCREEN.COM", "BREAKIN.COM"})
    CopyInto(drive.path(), name);
  std::vector<std::string> lines = {"@ECHO OFF", "C:\\BREAKIN.COM"};
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const std::string folder = "C:\\" + CaseFolder(n);
    std::string batch = AppelBat(folder);
    if (!rows[n].dos_appel) {
      batch = ReadBytes(SourceFile("examples/appel.bat"));
      ReplaceAll(batch, "tallymoor.exe", "C:\\TALLYMOR.COM");
      ReplaceAll(batch, "C:\\GAMES\\TETRIS\\REPORT.TXT", folder + "\\REP.TXT");
      ReplaceAll(batch, "C:\\FBB", folder + "\\FBB");
    }
    LayOut(drive / CaseFolder(n),
           {{"REP.TXT", rows[n].report}, {"FBB/", ""}, {"APPEL.BAT", batch}});
    lines.insert(lines.end(),
                 {"CLS", "CALL " + folder + "\\APPEL.BAT " + folder +
                             "\\REP.TXT>" + folder + "\\OUT.TXT"});
    for (const std::string& line : StatusLines(folder + "\\ST.TXT"))
      lines.push_back(line);
    lines.push_back("SET FBB=");
  }
  lines.push_back("EXIT");
  WriteBytes(drive / "BREAK.BAT", BatchBytes(lines));
  ASSERT_EQ("", DosboxRun(drive.path(), "BREAK.BAT").Wait(90));
  for (std::size_t n = 0; n < rows.size(); ++n) {
    SCOPED_TRACE(rows[n].why);
    const std::string host = drive / CaseFolder(n);
    EXPECT_EQ(rows[n].status, ReadStatus(host + "/ST.TXT")) << "exit status";
    EXPECT_EQ(kOneReport, ReadBytes(host + "/FBB/TETRIS.SC"))
        << "filed once, whole";
    EXPECT_EQ(rows[n].kept, fs::exists(host + "/REP.TXT")) << "report kept";
  }
}

// A host folder mounted with -t cdrom is a drive DOS may not write.
TEST(DosDrives, AReadOnlyDriveRefusesEveryWriteAndKeepsItsFiles) {
  struct Row {
    const char* why;
    std::string score_file;  // its bytes on the drive; none when empty
    std::string report;
    int status;
    std::string location;
  };
  const std::vector<Row> rows = {
      {"appending: the last bytes are refused", "OLD\r\n", kOneReport, 5,
       "0001:00E0"},
      {"appending: the Ctrl-Z cut is refused", "OLD\r\n\x1a", kOneReport, 5,
       "0001:0120"},
      {"a new score file cannot be made", "", ReportTo("NEW.SC"), 2,
       "0001:0020"},
  };
  DriveC cdrom("tallymoor-cdrom");
  TreeFiles before;
  std::vector<DriveRun> runs;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const std::string fbb = CaseFolder(n) + "/FBB/";
    before[fbb] = "";
    if (!rows[n].score_file.empty())
      before[fbb + "TETRIS.SC"] = rows[n].score_file;
    runs.push_back({"D:\\" + CaseFolder(n) + "\\FBB", rows[n].report});
  }
  LayOut(cdrom.path(), before);
  std::string failure;
  std::vector<DriveRunLeft> left =
      RunOnDrives(runs, {"mount d " + cdrom.path() + " -t cdrom"}, failure);
  ASSERT_EQ("", failure);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    SCOPED_TRACE(rows[n].why);
    EXPECT_EQ(rows[n].status, left[n].status) << "exit status";
    EXPECT_EQ(Stop(rows[n].status, rows[n].location), left[n].output);
    EXPECT_EQ("", left[n].console) << "screen";
  }
  std::erase_if(before,
                [](const auto& file) { return file.first.ends_with('/'); });
  EXPECT_EQ(before, FilesUnder(cdrom.path())) << "files of the drive";
}

// A small tmpfs, which only root may mount, as a folder drive that is
// nearly full.
class SmallTmpfs {
 public:
  SmallTmpfs() : folder_("tallymoor-full"), disk_(folder_.path()) {}
  bool mounted() const { return disk_.mounted(); }
  int error() const { return disk_.error(); }
  const std::string& path() const { return folder_.path(); }

  // Fills the file system with FILL until `left` bytes are free.
  void FillUntil(std::uint64_t left) const {
    struct statvfs room;
    if (statvfs(path().c_str(), &room) != 0)
      throw std::runtime_error("statvfs failed on " + path());
    std::uint64_t free = std::uint64_t{room.f_bavail} * room.f_frsize;
    if (free < left || free > SmallDisk::kSize)
      throw std::runtime_error("no small tmpfs at " + path());
    WriteBytes(path() + "/FILL", std::string(free - left, '\0'));
  }

 private:
  DriveC folder_;
  SmallDisk disk_;
};

// The disk fills while the second report of a score file is written: the
// run stops with 101 and the score file keeps its old text and its first
// report. The first report fits into the page the old text already holds.
TEST(DosDrives, AFullDiskStopsWith101AndKeepsTheWholeReports) {
  std::vector<std::unique_ptr<SmallTmpfs>> disks;
  for (int n = 0; n < 4; ++n) disks.push_back(std::make_unique<SmallTmpfs>());
  for (const auto& disk : disks) {
    if (disk->mounted()) continue;
    const char* ci = std::getenv("CI");
    std::string why = "cannot mount a tmpfs (" +
                      std::string(std::strerror(disk->error())) +
                      "): the full disk needs root";
    if (ci != nullptr && std::string(ci) == "true") FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string first = ReportTo("B.SC");
  std::string second = "GO_HIGHSCORE : B.SC\r\n";
  for (int i = 0; i < 600; ++i)
    second += "PA" + std::to_string(i % 10) + "ABC " + std::to_string(i) +
              " a line long enough to fill the disk soon\r\n";
  second += "STOP_HIGHSCORE\r\n";

  std::vector<DriveRun> runs;
  std::vector<std::string> mounts;
  std::vector<TreeFiles> before;
  for (std::size_t n = 0; n < disks.size(); ++n) {
    const char letter = static_cast<char>('d' + n);
    before.push_back({{"FBB/B.SC", "OLD\r\n\x1a"}});
    LayOut(disks[n]->path(), before[n]);
    disks[n]->FillUntil(n * 4096);  // 0, 4, 8 and 12 KiB left
    before[n]["FILL"] = ReadBytes(disks[n]->path() + "/FILL");
    mounts.push_back(std::string("mount ") + letter + " " + disks[n]->path());
    runs.push_back({std::string(1, letter) + ":\\FBB", first + second});
  }
  std::string failure;
  std::vector<DriveRunLeft> left = RunOnDrives(runs, mounts, failure);
  ASSERT_EQ("", failure);
  for (std::size_t n = 0; n < disks.size(); ++n) {
    SCOPED_TRACE(std::to_string(n * 4) + " KiB left");
    EXPECT_EQ(101, left[n].status) << "exit status";
    EXPECT_EQ(Stop(101, "0001:00C0"), left[n].output);
    EXPECT_EQ("", left[n].console) << "screen";
    TreeFiles want = before[n];
    want["FBB/B.SC"] = "OLD\r\n" + first;
    EXPECT_EQ(want, FilesUnder(disks[n]->path())) << "files of the disk";
  }
}

// Random report files for the differential, from a fixed seed: mt19937's
// numbers are the same in every standard library, the distributions' are
// not, so the draws are made here.
class Draws {
 public:
  explicit Draws(unsigned seed) : engine_(seed) {}
  std::size_t Below(std::size_t n) { return engine_() % n; }
  double Chance() { return engine_() / 4294967296.0; }
  template <typename T>
  const T& Pick(const std::vector<T>& from) {
    return from[Below(from.size())];
  }

 private:
  std::mt19937 engine_;
};

// Names stay in capitals and 8.3, where both file systems name one file
// alike.
const std::vector<std::string> kNames = {"TETRIS.SC", "A.SC",   "B",
                                         "PACMAN.HI", "SCORES", "X1.SC",
                                         "..\\EVIL",  "C:EVIL"};
const std::vector<std::string> kEndings = {"\r\n", "\r\n", "\r\n",  "\r\n",
                                           "\r\n", "\r\n", "\r\n",  "\r\n",
                                           "\r",   "\n",   "\r\r\n"};
// A lone LF joins two lines into one; after a GO line or before one it
// would bring other text into the name's columns.
const std::vector<std::string> kGoEndings = {"\r\n", "\r", "\r\r\n"};

std::string Noise(Draws& draw) {
  switch (draw.Below(10)) {
    case 0:
      return std::string(250 + draw.Below(70), 'x');
    case 1: {
      const std::string bytes = "abc _GO\x1a\t\x00\xE9"s;
      std::string text;
      for (std::size_t n = 1 + draw.Below(29); n > 0; --n)
        text += bytes[draw.Below(bytes.size())];
      return text;
    }
    case 2:
      return draw.Chance() < 0.3 ? "noise STOP_HIGHSCORE" : "";
    default: {
      std::string player = "PA" + std::to_string(draw.Below(10)) + "ABC ";
      return player + std::to_string(draw.Below(100000));
    }
  }
}

std::string GoLine(Draws& draw) {
  std::string marker =
      draw.Pick<std::string>({"GO_HIGHSCORE", "go_highscore", "Go_HighScore"});
  std::string name = draw.Pick(kNames);
  if (draw.Chance() < 0.1) return marker;  // too short for a name: the folder
  // The name fills columns 16 to 24, padded with the blanks DOS drops.
  name.resize(std::max<std::size_t>(name.size(), 9), ' ');
  std::string line = marker + " : " + name;
  if (draw.Chance() < 0.2) line += " STOP_HIGHSCORE";
  return line;
}

std::string ReportFile(Draws& draw) {
  std::vector<std::pair<bool, std::string>> lines;  // a GO line?, its text
  for (std::size_t n = 1 + draw.Below(11); n > 0; --n) {
    double r = draw.Chance();
    if (r < 0.25) {
      lines.emplace_back(true, GoLine(draw));
    } else if (r < 0.4) {
      lines.emplace_back(
          false, draw.Pick<std::string>({"STOP_HIGHSCORE", "stop_highscore"}));
    } else {
      lines.emplace_back(false, Noise(draw));
    }
  }
  std::string text;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    bool go_next = n + 1 < lines.size() && lines[n + 1].first;
    text += lines[n].second +
            draw.Pick(lines[n].first || go_next ? kGoEndings : kEndings);
  }
  if (draw.Chance() < 0.2) text.resize(draw.Below(text.size() + 1));
  return text;
}

TreeFiles OldScoreFiles(Draws& draw) {
  std::vector<std::string> names(kNames.begin(), kNames.begin() + 6);
  TreeFiles files;
  for (std::size_t n = draw.Below(3), i = 0; i < n; ++i) {
    std::swap(names[i], names[i + draw.Below(names.size() - i)]);
    std::string text = Repeated("OLD " + names[i] + "\r\n",
                                static_cast<int>(1 + draw.Below(3)));
    if (draw.Chance() < 0.5) text += "\x1a" + std::string(draw.Below(3), 'z');
    if (draw.Chance() < 0.1)  // Ctrl-Z before the tail
      text = std::string(200, 'y') + "\x1a" + std::string(140, 'w');
    files["FBB/" + names[i]] = text;
  }
  return files;
}

struct DiffCase {
  std::string report;
  TreeFiles old;
};

struct Result {
  int status = -1;
  std::string output;
  TreeFiles files;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& result, std::ostream* out) {
  *out << "status " << result.status << ", output "
       << ::testing::PrintToString(result.output) << ", files "
       << ::testing::PrintToString(result.files);
}

void LayOutDiffCase(const std::string& folder, const DiffCase& c) {
  TreeFiles files = c.old;
  files["FBB/"] = "";
  files["REP.TXT"] = c.report;
  LayOut(folder, files);
}

Result ResultIn(const std::string& folder, int status, std::string output) {
  TreeFiles files = FilesUnder(folder);
  files.erase("OUT.TXT");
  files.erase("ST.TXT");
  return {status, std::move(output), std::move(files)};
}

TEST(DosDifferential, LeavesTheBytesTheLinuxProgramLeaves) {
  constexpr unsigned kSeed = 1003;
  constexpr int kCases = 300;
  Draws draw(kSeed);
  std::vector<DiffCase> cases;
  for (int n = 0; n < kCases; ++n) {
    std::string report = ReportFile(draw);
    cases.push_back({report, OldScoreFiles(draw)});
  }

  // The DOS runs share one DOSBox; the Linux runs go on meanwhile.
  DriveC drive("tallymoor-diff");
  CopyInto(drive.path(), "TALLYMOR.COM");
  std::vector<std::string> lines = {"@ECHO OFF"};
  for (int n = 0; n < kCases; ++n) {
    const std::string name = Numbered("D%03d", n);
    LayOutDiffCase(drive / name, cases[n]);
    lines.insert(lines.end(), {"CD \\" + name, "SET FBB=C:\\" + name + "\\FBB",
                               "C:\\TALLYMOR.COM REP.TXT>OUT.TXT"});
    for (const std::string& line : StatusLines("ST.TXT")) lines.push_back(line);
  }
  lines.push_back("EXIT");
  WriteBytes(drive / "DIFF.BAT", BatchBytes(lines));
  DosboxRun dosbox(drive.path(), "DIFF.BAT");

  DriveC linux_tree("tallymoor-diff-linux");
  std::vector<Result> linux_results;
  std::set<int> statuses;
  for (int n = 0; n < kCases; ++n) {
    const std::string folder = linux_tree / Numbered("D%03d", n);
    LayOutDiffCase(folder, cases[n]);
    ProgramRun run = RunCommand({TALLYMOOR_PROGRAM, "REP.TXT"},
                                {"FBB=" + folder + "/FBB"}, folder);
    linux_results.push_back(
        ResultIn(folder, run.exit_status, std::move(run.standard_output)));
    statuses.insert(run.exit_status);
  }
  ASSERT_EQ("", dosbox.Wait(600));

  int differences = 0;
  for (int n = 0; n < kCases; ++n) {
    const std::string folder = drive / Numbered("D%03d", n);
    // A case whose run left no status or output is a difference too; the
    // cases after it are still compared.
    Result dos;
    try {
      dos = ResultIn(folder, ReadStatus(folder + "/ST.TXT"),
                     ReadBytes(folder + "/OUT.TXT"));
    } catch (const std::exception& error) {
      dos.output = error.what();
    }
    if (dos != linux_results[n]) {
      ++differences;
      ADD_FAILURE() << "case D" << Numbered("%03d", n) << " differs"
                    << "\n  report "
                    << ::testing::PrintToString(cases[n].report)
                    << "\n  old    " << ::testing::PrintToString(cases[n].old)
                    << "\n  linux  "
                    << ::testing::PrintToString(linux_results[n])
                    << "\n  dos    " << ::testing::PrintToString(dos);
    }
  }
  std::cout << kCases << " cases (seed " << kSeed << ", exit statuses";
  for (int status : statuses) std::cout << " " << status;
  std::cout << "), " << differences << " differences\n";
  // Cases that all end alike would compare one path of the program only.
  EXPECT_GE(statuses.size(), 3u) << "the random cases reach too few endings";
}

}  // namespace
}  // namespace tallymoor::dos_test
