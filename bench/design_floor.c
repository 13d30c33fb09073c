/* design_floor.c: the least a filer of tallymoor's design can do, as a
   yardstick for the benchmark. It reads the report file in 128-byte reads
   and, per report, makes one open, lock, size query, 128-byte tail read,
   positioning, 128-byte writes and close, and no other system call. The
   line rules are tallymoor's, so for plain inputs it writes the same bytes;
   the checks that make tallymoor a safe filer (devices, names that leave
   the directory, case-blind names, error numbers) are left out. With
   "sync" it also syncs each report's data before the close and FBB's
   directory after each creation, as tallymoor does.
   Usage: design_floor report-file fbb-directory [sync] */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 128, kLineMax = 255, kCr = 13, kLf = 10, kCtrlZ = 26 };

static int report_fd;
static char report_buffer[kBlock];
static size_t report_position, report_end;

static int sync_reports;
static int score_fd = -1;
static char score_buffer[kBlock];
static size_t score_end;

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

/* The next byte of the report file without taking it; -1 at its end. */
static int Peek(void) {
  if (report_position == report_end) {
    ssize_t got = read(report_fd, report_buffer, kBlock);
    if (got < 0) Fail("read");
    if (got == 0) return -1;
    report_position = 0;
    report_end = (size_t)got;
  }
  return (unsigned char)report_buffer[report_position];
}

/* The first `c` in [from, to), or `to`. */
static const char* FirstOf(const char* from, const char* to, char c) {
  const char* found = memchr(from, c, (size_t)(to - from));
  return found != NULL ? found : to;
}

/* One line as tallymoor reads it; -1 at the end of the text. The buffer is
   searched with memchr, not byte by byte. */
static int ReadLine(char* line) {
  int c = Peek();
  if (c < 0 || c == kCtrlZ) return -1;
  int length = 0;
  while (Peek() >= 0) {
    const char* run = report_buffer + report_position;
    const char* end = report_buffer + report_end;
    const char* stop = FirstOf(run, FirstOf(run, end, kCr), kCtrlZ);
    size_t taken = (size_t)(stop - run);
    size_t room = (size_t)(kLineMax - length);
    memcpy(line + length, run, taken < room ? taken : room);
    length += (int)(taken < room ? taken : room);
    report_position += taken;
    if (stop == end) continue;
    if (*stop == kCr) {
      ++report_position;
      if (Peek() == kLf) ++report_position;
    }
    break;
  }
  return length;
}

static void Flush(void) {
  if (score_end == 0) return;
  if (write(score_fd, score_buffer, score_end) != (ssize_t)score_end) {
    Fail("write");
  }
  score_end = 0;
}

static void Put(const char* bytes, size_t count) {
  while (count > 0) {
    size_t take = kBlock - score_end;
    if (take > count) take = count;
    memcpy(score_buffer + score_end, bytes, take);
    score_end += take;
    bytes += take;
    count -= take;
    if (score_end == kBlock) Flush();
  }
}

static void CloseScore(void) {
  if (score_fd < 0) return;
  Flush();
  if (sync_reports && fdatasync(score_fd) != 0) Fail("fdatasync");
  if (close(score_fd) != 0) Fail("close");
  score_fd = -1;
}

static void OpenScore(const char* directory, const char* line, int length) {
  CloseScore();
  char path[4096];
  int name_length = length < 16 ? 0 : length - 15;
  if (name_length > 9) name_length = 9;
  while (name_length > 0 && line[15 + name_length - 1] == ' ') --name_length;
  snprintf(path, sizeof path, "%s/%.*s", directory, name_length, line + 15);
  /* Opening with O_CREAT costs more even when the file exists, so it is
     only asked for when the plain open finds nothing. */
  score_fd = open(path, O_RDWR | O_CLOEXEC);
  if (score_fd < 0) {
    score_fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (score_fd >= 0 && sync_reports) {
      int dir = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0 || fsync(dir) != 0) Fail(directory);
      close(dir);
    }
  }
  if (score_fd < 0) Fail(path);
  if (flock(score_fd, LOCK_EX) != 0) Fail("flock");
  struct stat st;
  if (fstat(score_fd, &st) != 0) Fail("fstat");
  off_t text_end = st.st_size;
  off_t start = st.st_size > kBlock ? st.st_size - kBlock : 0;
  char tail[kBlock];
  ssize_t got = pread(score_fd, tail, (size_t)(st.st_size - start), start);
  const char* ctrl_z = got > 0 ? memchr(tail, kCtrlZ, (size_t)got) : NULL;
  if (ctrl_z != NULL) {
    text_end = start + (ctrl_z - tail);
    if (ftruncate(score_fd, text_end) != 0) Fail("ftruncate");
  }
  if (lseek(score_fd, text_end, SEEK_SET) < 0) Fail("lseek");
}

/* True when the upper-cased line holds `word` followed by "_HIGHSCORE".
   Lines seldom hold an underscore, so the search starts from those. */
static int Holds(const char* upper, int length, const char* word) {
  size_t word_length = strlen(word);
  const char* end = upper + length;
  for (const char* at = upper + word_length;
       at < end && (at = memchr(at, '_', (size_t)(end - at))) != NULL; ++at) {
    if ((size_t)(end - at) >= 10 && memcmp(at, "_HIGHSCORE", 10) == 0 &&
        memcmp(at - word_length, word, word_length) == 0) {
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && strcmp(argv[3], "sync") == 0)) {
    fprintf(stderr, "usage: design_floor report-file fbb-directory [sync]\n");
    return 2;
  }
  sync_reports = argc == 4;
  report_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (report_fd < 0) Fail(argv[1]);
  char line[kLineMax + 2];
  char upper[kLineMax];
  int copying = 0;
  int length;
  while ((length = ReadLine(line)) >= 0) {
    /* Both markers hold "_": other lines need no upper-cased copy. */
    int marked = memchr(line, '_', (size_t)length) != NULL;
    if (marked) {
      for (int i = 0; i < length; ++i) {
        char c = line[i];
        upper[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
      }
    }
    if (marked && Holds(upper, length, "GO")) {
      copying = 1;
      OpenScore(argv[2], line, length);
    }
    if (copying) {
      line[length] = kCr;
      line[length + 1] = kLf;
      Put(line, (size_t)length + 2);
    }
    if (marked && Holds(upper, length, "STOP")) {
      copying = 0;
      CloseScore();
    }
  }
  CloseScore();
  close(report_fd);
  return 0;
}
