// os_file_posix_test.cc: the POSIX file operations on a real temporary
// directory, and the mapping of their errors onto DOS numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os_file.h"
#include "run_program.h"

namespace tallymoor {
namespace {

TEST(PosixFiles, MapsErrorsOntoDosNumbers) {
  struct Case {
    int os_error;
    OsActivity activity;
    int dos;
  } cases[] = {
      {ENOENT, OsActivity::kOther, 2},
      {ENOTDIR, OsActivity::kOther, 3},
      {ENAMETOOLONG, OsActivity::kOther, 3},
      {ELOOP, OsActivity::kOther, 3},
      {EMFILE, OsActivity::kOther, 4},
      {ENFILE, OsActivity::kOther, 4},
      {EACCES, OsActivity::kOther, 5},
      {EPERM, OsActivity::kOther, 5},
      {EISDIR, OsActivity::kReading, 5},
      {ETXTBSY, OsActivity::kOther, 5},
      {EEXIST, OsActivity::kOther, 5},
      {EBADF, OsActivity::kOther, 6},
      {ENOSPC, OsActivity::kWriting, 101},
      {EDQUOT, OsActivity::kWriting, 101},
      {EFBIG, OsActivity::kWriting, 101},
      {EROFS, OsActivity::kOther, 150},
      {ENXIO, OsActivity::kOther, 152},
      {ENODEV, OsActivity::kOther, 152},
      {EIO, OsActivity::kReading, 161},
      {EIO, OsActivity::kWriting, 160},
      {EIO, OsActivity::kOther, 162},
      {EINVAL, OsActivity::kOther, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os_error);
    EXPECT_EQ(c.dos, DosErrorNumber(c.os_error, c.activity));
  }
}

TEST(PosixFiles, OpenTellsFileFromPathNotFound) {
  TempDir tmp;
  OsFiles& files = SystemFiles();
  EXPECT_EQ(2, files.Open(tmp / "missing", OsOpenMode::kRead).error);
  EXPECT_EQ(3, files.Open(tmp / "nodir/file", OsOpenMode::kCreate).error);
  WriteBytes(tmp / "plain", "x");
  EXPECT_EQ(3, files.Open(tmp / "plain/file", OsOpenMode::kCreate).error);
}

// Another run may create a score file between this run's search and its
// creation: the creation then opens what that run made, whole.
TEST(PosixFiles, CreateNeverEmptiesNorFollowsALink) {
  TempDir tmp;
  OsFiles& files = SystemFiles();
  WriteBytes(tmp / "kept", "OLD");
  OsOpened opened = files.Open(tmp / "kept", OsOpenMode::kCreate);
  ASSERT_EQ(0, opened.error);
  EXPECT_EQ(3u, files.Size(opened.handle).size);
  EXPECT_EQ(0, files.Close(opened.handle));

  ASSERT_EQ(0, symlink((tmp / "outside").c_str(), (tmp / "link").c_str()));
  EXPECT_TRUE(files.Exists(tmp / "link").found);  // dangling, yet an entry
  EXPECT_NE(0, files.Open(tmp / "link", OsOpenMode::kCreate).error);
  EXPECT_FALSE(files.Exists(tmp / "outside").found);
}

// A sync works on what a run syncs (a file it wrote, the directory of a
// file it created, also one named without a directory) and fails as a
// write does.
TEST(PosixFiles, SyncsAFileAndTheDirectoryOfANewOne) {
  TempDir tmp;
  OsFiles& files = SystemFiles();
  OsOpened opened = files.Open(tmp / "new", OsOpenMode::kCreate);
  ASSERT_EQ(0, opened.error);
  ASSERT_EQ(3u, files.Write(opened.handle, "abc", 3).count);
  EXPECT_EQ(0, files.Sync(opened.handle));
  EXPECT_EQ(0, files.NoteCreated(tmp / "new"));
  EXPECT_EQ(0, files.SyncNotedDirectories());
  EXPECT_EQ(0, files.NoteCreated("new"));
  EXPECT_EQ(0, files.SyncNotedDirectories());
  EXPECT_EQ(0, files.NoteCreated(tmp / "gone/new"));
  EXPECT_EQ(2, files.SyncNotedDirectories());
  ASSERT_EQ(0, files.Close(opened.handle));
  EXPECT_EQ(6, files.Sync(opened.handle));  // closed: an invalid handle
  EXPECT_EQ("abc", ReadBytes(tmp / "new"));
}

TEST(PosixFiles, ListsEveryEntryButTheDots) {
  TempDir tmp;
  WriteBytes(tmp / "a", "");
  mkdir((tmp / "d").c_str(), 0777);
  OsListing listing = SystemFiles().ListDirectory(tmp.path());
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ((std::vector<std::string>{"a", "d"}), listing.names);
  EXPECT_EQ(0, listing.error);
  // A directory that is not there holds nothing; one that cannot be listed
  // is a failure, not an empty one.
  listing = SystemFiles().ListDirectory(tmp / "none");
  EXPECT_TRUE(listing.names.empty());
  EXPECT_EQ(0, listing.error);
  EXPECT_EQ(3, SystemFiles().ListDirectory(tmp / "a").error);
}

}  // namespace
}  // namespace tallymoor
