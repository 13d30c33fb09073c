/* sync_floor.c: the least a filer can do that keeps a report through a
   power cut, as the yardstick for a typical run: it reads the report file
   in one read, appends its first report (from the GO line to the end of
   the STOP line) to the score file in one write, syncs the file's data
   and closes it. No lock, no Ctrl-Z search, no line rules.
   Usage: sync_floor report-file score-file */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int Fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sync_floor report-file score-file\n");
    return 2;
  }
  static char text[1 << 16];
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(argv[1]);
  ssize_t got = read(in, text, sizeof text);
  if (got < 0) return Fail("read");
  close(in);
  const char* go = memmem(text, (size_t)got, "GO_HIGHSCORE", 12);
  const char* stop = memmem(text, (size_t)got, "STOP_HIGHSCORE", 14);
  if (go == NULL || stop == NULL) return Fail("no report");
  while (go > text && go[-1] != '\n') --go;
  const char* end = memchr(stop, '\n', (size_t)(text + got - stop));
  end = end != NULL ? end + 1 : text + got;
  int out = open(argv[2], O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out < 0) return Fail(argv[2]);
  if (write(out, go, (size_t)(end - go)) != end - go) return Fail("write");
  if (fdatasync(out) != 0) return Fail("fdatasync");
  if (close(out) != 0) return Fail("close");
  return 0;
}
