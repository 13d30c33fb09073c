// os_file_posix.cc: the file operations on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/dos_error.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "platform/wait_posix.h"

namespace tallymoor {

namespace {

// Calls `call` again for as long as it is interrupted by a signal: a user
// break is noted by its handler and must not fail the operation.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

bool IsFifo(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The directory a path's last part stands in.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool DirectoryOfPathMissing(const std::string& path) {
  if (path.find('/') == std::string::npos) return false;
  struct stat st;
  return stat(DirectoryOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// The file's data and length; the times of its last change, which nothing
// reads back, may wait. Where the system has no fdatasync, fsync.
int SyncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return fdatasync(fd);
#else
  return fsync(fd);
#endif
}

mode_t FileType(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class PosixFiles final : public OsFiles {
 public:
  OsOpened Open(const std::string& path, OsOpenMode mode) override {
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
      case OsOpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case OsOpenMode::kReadWrite:
        flags |= O_RDWR | O_NONBLOCK;
        break;
      case OsOpenMode::kCreate:
        flags |= O_RDWR | O_NONBLOCK | O_CREAT | O_NOFOLLOW;
        break;
    }
    auto open_path = [&] { return open(path.c_str(), flags, 0666); };
    int fd = -1;
    if (mode == OsOpenMode::kRead && IsFifo(path)) {
      // Opening a FIFO for reading waits for a writer to open it.
      bool broken = false;
      fd = WaitedFor(open_path, broken);
      if (broken) return {-1, kWaitBroken};
    } else {
      fd = Retried(open_path);
    }
    if (fd >= 0 && mode == OsOpenMode::kRead) {
      mode_t type = FileType(fd);
      if (type == S_IFDIR) {
        // POSIX lets a directory be opened for reading; DOS does not.
        close(fd);
        return {-1, DosErrorNumber(EISDIR, OsActivity::kOther)};
      }
      // A FIFO or terminal is read without blocking, so that Read can wait
      // for its input in a way a break ends.
      if (type != S_IFREG) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (fd >= 0) return {fd, 0};
    int error = errno;
    // As on DOS: a missing file is error 2, a missing directory on its way 3.
    if (error == ENOENT && DirectoryOfPathMissing(path))
      return {-1, dos_error::kPathNotFound};
    // An open refused with ENXIO names a socket or a device special file:
    // a device, not a file, so access is denied as for any other device.
    if (error == ENXIO) return {-1, dos_error::kAccessDenied};
    return {-1, DosErrorNumber(error, OsActivity::kOther)};
  }

  OsMoved Read(OsHandle handle, char* into, std::size_t count) override {
    for (;;) {
      // Input that is not a regular file (a FIFO, pipe, device or socket)
      // may never end, so a break ends its reading, whether the input
      // comes fast or not at all. Only a break makes the type worth asking.
      if (UserBreakSeen() && FileType(Fd(handle)) != S_IFREG) {
        return {0, kWaitBroken};
      }
      ssize_t got = Retried([&] { return read(Fd(handle), into, count); });
      if (got >= 0) return {static_cast<std::size_t>(got), 0};
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return {0, DosErrorNumber(errno, OsActivity::kReading)};
      }
      // No input yet from a FIFO or terminal. The wait is at most a second
      // at a time, so a break that came just before it is seen soon; one
      // during it ends the poll at once.
      pollfd input = {Fd(handle), POLLIN, 0};
      poll(&input, 1, 1000);
    }
  }

  OsMoved ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                 std::size_t count) override {
    ssize_t got = Retried([&] {
      return pread(Fd(handle), into, count, static_cast<off_t>(offset));
    });
    if (got < 0) return {0, DosErrorNumber(errno, OsActivity::kReading)};
    return {static_cast<std::size_t>(got), 0};
  }

  OsMoved Write(OsHandle handle, const char* from, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      ssize_t put =
          Retried([&] { return write(Fd(handle), from + done, count - done); });
      if (put < 0) return {done, DosErrorNumber(errno, OsActivity::kWriting)};
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
    }
    return {done, 0};
  }

  OsSize Size(OsHandle handle) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) {
      return {0, DosErrorNumber(errno, OsActivity::kOther)};
    }
    Note(Fd(handle), st);
    return {static_cast<std::uint64_t>(st.st_size), 0};
  }

  int Seek(OsHandle handle, std::uint64_t offset) override {
    if (lseek(Fd(handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return DosErrorNumber(errno, OsActivity::kOther);
    }
    return 0;
  }

  int Truncate(OsHandle handle, std::uint64_t length) override {
    int done = Retried(
        [&] { return ftruncate(Fd(handle), static_cast<off_t>(length)); });
    return done == 0 ? 0 : DosErrorNumber(errno, OsActivity::kWriting);
  }

  // A score file is locked against other runs and against any other
  // program beside them: games and readers lock with flock or with record
  // locks (lockf, fcntl), two kinds that never meet on a local file, so the
  // run takes both. Its record lock is an open file description lock, on
  // the same descriptor as its flock, so the two never exclude each other,
  // not even on NFS, where flock is itself a record lock; and no other
  // close in this process can drop it, as it would a lockf lock.
  int Lock(OsHandle handle) override {
    int error = LockAgainstRuns(handle);
    return error != 0 ? error : LockAgainstRecordLocks(handle);
  }

  int Close(OsHandle handle) override {
    Forget(Fd(handle));
    // After an interrupted close the descriptor is gone on Linux; closing
    // it again could close another file, so EINTR counts as closed.
    if (close(Fd(handle)) != 0 && errno != EINTR) {
      return DosErrorNumber(errno, OsActivity::kWriting);
    }
    return 0;
  }

  int Sync(OsHandle handle) override {
    int done = Retried([&] { return SyncData(Fd(handle)); });
    return done == 0 ? 0 : DosErrorNumber(errno, OsActivity::kWriting);
  }

#ifdef SYNC_FILE_RANGE_WRITE
  // Linux: every file's writes are started, their delayed allocations
  // made, before the first sync, whose journal commit then takes them all;
  // without a wait for each, the disk writes the files together and the
  // syncs that follow have little left to wait for.
  void StartSync(OsHandle handle) override {
    sync_file_range(Fd(handle), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif

  // Both of Lock's locks, the record lock first, so that a game waiting
  // for either kind is let in once both are gone.
  int Unlock(OsHandle handle) override {
    struct flock whole = {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    int done = Retried([&] { return fcntl(Fd(handle), F_OFD_SETLK, &whole); });
    if (done == 0) done = Retried([&] { return flock(Fd(handle), LOCK_UN); });
    return done == 0 ? 0 : DosErrorNumber(errno, OsActivity::kOther);
  }

  // A new file's name is an entry of its directory, which the file's own
  // sync leaves in the cache.
  int NoteCreated(const std::string& path) override {
    std::string directory = DirectoryOf(path);
    int error = directory == noted_ ? 0 : SyncNotedDirectories();
    noted_ = std::move(directory);
    return error;
  }

  int SyncNotedDirectories() override {
    if (noted_.empty()) return 0;
    int error = SyncDirectory(noted_);
    noted_.clear();
    return error;
  }

  OsKind Kind(OsHandle handle) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) {
      return {false, DosErrorNumber(errno, OsActivity::kOther)};
    }
    Note(Fd(handle), st);
    return {!S_ISREG(st.st_mode), 0};
  }

  bool SameFile(OsHandle a, OsHandle b) override {
    Identity first, second;
    return IdentityOf(Fd(a), first) && IdentityOf(Fd(b), second) &&
           first.device == second.device && first.inode == second.inode;
  }

  // stat follows a symbolic link, as the open did. Only a name that is
  // gone or names another file counts: a failure to ask is no answer.
  bool StillNamed(const std::string& path, OsHandle handle) override {
    Identity opened;
    struct stat named;
    if (!IdentityOf(Fd(handle), opened)) return true;
    if (Retried([&] { return stat(path.c_str(), &named); }) != 0) {
      return errno != ENOENT && errno != ENOTDIR;
    }
    return opened.device == named.st_dev && opened.inode == named.st_ino;
  }

  OsFound Exists(const std::string& path) override {
    struct stat st;
    if (Retried([&] { return lstat(path.c_str(), &st); }) == 0) {
      return {true, 0};
    }
    if (errno == ENOENT || errno == ENOTDIR) return {false, 0};
    // Too long a path says nothing of whether the entry is there.
    if (errno == ENAMETOOLONG) return {false, dos_error::kPathNotFound, true};
    return {false, DosErrorNumber(errno, OsActivity::kOther)};
  }

  bool SeparateEntries(const std::string& path,
                       const std::string& other) override {
    struct stat first, second;
    return Retried([&] { return lstat(other.c_str(), &second); }) == 0 &&
           Retried([&] { return lstat(path.c_str(), &first); }) == 0 &&
           (first.st_dev != second.st_dev || first.st_ino != second.st_ino);
  }

  OsListing ListDirectory(const std::string& path) override {
    OsListing listing;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
      // A directory that is not there holds no name in any case.
      if (errno != ENOENT) {
        listing.error = DosErrorNumber(errno, OsActivity::kReading);
      }
      return listing;
    }
    for (;;) {
      // readdir tells its end from a failure only by errno.
      errno = 0;
      const dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") listing.names.emplace_back(name);
    }
    if (errno != 0) listing.error = DosErrorNumber(errno, OsActivity::kReading);
    closedir(dir);
    return listing;
  }

  OsOpened LockDirectory(const std::string& path) override {
    int fd = Retried(
        [&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
      // A directory that is not there has nothing to guard; creating in it
      // fails on its own.
      if (errno == ENOENT) return {-1, 0};
      return {-1, DosErrorNumber(errno, OsActivity::kOther)};
    }
    int error = LockAgainstRuns(fd);
    if (error != 0) {
      close(fd);
      return {-1, error};
    }
    return {fd, 0};
  }

  char DirectorySeparator() const override { return '/'; }
  // Devices are entries of their own here, found by their type once opened.
  bool NamesReservedDevice(std::string_view) const override { return false; }

  void UnlockDirectory(OsHandle lock) override {
    if (lock >= 0) Close(lock);
  }

 private:
  static int Fd(OsHandle handle) { return static_cast<int>(handle); }

  // The file a descriptor is open on never changes, so its device and
  // inode are asked once, by the first call that learns them, and kept
  // until its close: each report would otherwise ask them three more
  // times (the name's test, the search of the files let go of).
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
  };
  static constexpr int kIdentitiesKept = 64;
  std::array<Identity, kIdentitiesKept> identities_{};

  void Note(int fd, const struct stat& st) {
    if (fd >= 0 && fd < kIdentitiesKept)
      identities_[fd] = {st.st_dev, st.st_ino, true};
  }
  void Forget(int fd) {
    if (fd >= 0 && fd < kIdentitiesKept) identities_[fd].known = false;
  }
  bool IdentityOf(int fd, Identity& identity) {
    if (fd >= 0 && fd < kIdentitiesKept && identities_[fd].known) {
      identity = identities_[fd];
      return true;
    }
    struct stat st;
    if (Retried([&] { return fstat(fd, &st); }) != 0) return false;
    Note(fd, st);
    identity = {st.st_dev, st.st_ino, true};
    return true;
  }

  static int SyncDirectory(const std::string& directory) {
    int fd = Retried([&] {
      return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (fd < 0) return DosErrorNumber(errno, OsActivity::kOther);
    int done = Retried([&] { return fsync(fd); });
    int error = errno;
    close(fd);
    // A file system that cannot sync a directory at all says EINVAL; it
    // keeps its entries as best it can, and no other call does better.
    if (done != 0 && error != EINVAL) {
      return DosErrorNumber(error, OsActivity::kWriting);
    }
    return 0;
  }

  std::string noted_;  ///< the directory of the files noted created, or ""

  // An exclusive flock, which every run takes. It is free at once unless
  // another run or program holds it.
  static int LockAgainstRuns(OsHandle handle) {
    int done = Retried([&] { return flock(Fd(handle), LOCK_EX | LOCK_NB); });
    if (done != 0 && errno == EWOULDBLOCK) {
      bool broken = false;
      done = WaitedFor([&] { return flock(Fd(handle), LOCK_EX); }, broken);
      if (broken) return kWaitBroken;
    }
    return done == 0 ? 0 : DosErrorNumber(errno, OsActivity::kOther);
  }

  // A write lock of the record kind on the whole file, present and future.
  static int LockAgainstRecordLocks(OsHandle handle) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    int done = Retried([&] { return fcntl(Fd(handle), F_OFD_SETLK, &whole); });
    if (done != 0 && (errno == EAGAIN || errno == EACCES)) {
      bool broken = false;
      done = WaitedFor([&] { return fcntl(Fd(handle), F_OFD_SETLKW, &whole); },
                       broken);
      if (broken) return kWaitBroken;
    }
    return done == 0 ? 0 : DosErrorNumber(errno, OsActivity::kOther);
  }
};

}  // namespace

OsFiles& SystemFiles() {
  static PosixFiles files;
  return files;
}

int DosErrorNumber(int os_error, OsActivity activity) {
  switch (os_error) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case ENOMEM:
      return dos_error::kNotEnoughMemory;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    case EROFS:
      return dos_error::kWriteProtected;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return dos_error::kDriveNotReady;
    case EIO:
      return activity == OsActivity::kReading   ? dos_error::kReadFault
             : activity == OsActivity::kWriting ? dos_error::kWriteFault
                                                : dos_error::kGeneralFailure;
    default:
      return dos_error::kGeneralFailure;
  }
}

}  // namespace tallymoor
