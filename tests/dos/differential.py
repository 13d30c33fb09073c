#!/usr/bin/env python3
"""differential.py: random report files filed by the Linux program and by
the DOS program under DOSBox, which must leave the same bytes: every score
file, the report file, standard output and the exit status. The DOS runs
share one DOSBox start, each case in a folder of its own. Names stay in
capitals and 8.3, where both file systems name one file alike."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_tree  # noqa: E402

NAMES = [b"TETRIS.SC", b"A.SC", b"B", b"PACMAN.HI", b"SCORES", b"X1.SC",
         b"..\\EVIL", b"C:EVIL"]
ENDINGS = [b"\r\n"] * 8 + [b"\r", b"\n", b"\r\r\n"]
# A lone LF joins two lines into one; after a GO line or before one it
# would bring other text into the name's columns.
GO_ENDINGS = [b"\r\n", b"\r", b"\r\r\n"]


def noise(rng):
    kind = rng.randrange(10)
    if kind == 0:
        return b"x" * rng.randrange(250, 320)
    if kind == 1:
        return bytes(rng.choice(b"abc _GO\x1a\t\x00\xe9") for _ in
                     range(rng.randrange(1, 30)))
    if kind == 2:
        return b"noise STOP_HIGHSCORE" if rng.random() < 0.3 else b""
    return b"PA%dABC %d" % (rng.randrange(10), rng.randrange(100000))


def go_line(rng):
    marker = rng.choice([b"GO_HIGHSCORE", b"go_highscore", b"Go_HighScore"])
    name = rng.choice(NAMES)
    if rng.random() < 0.1:
        return marker  # too short for a name: the folder itself
    # The name fills columns 16 to 24, padded with the blanks DOS drops.
    line = marker + b" : " + name.ljust(9)
    if rng.random() < 0.2:
        line += b" STOP_HIGHSCORE"
    return line


def report_file(rng):
    lines = []
    for _ in range(rng.randrange(1, 12)):
        r = rng.random()
        if r < 0.25:
            lines.append((True, go_line(rng)))
        elif r < 0.4:
            lines.append((False, rng.choice([b"STOP_HIGHSCORE",
                                             b"stop_highscore"])))
        else:
            lines.append((False, noise(rng)))
    text = b""
    for n, (go, line) in enumerate(lines):
        go_next = n + 1 < len(lines) and lines[n + 1][0]
        text += line + rng.choice(GO_ENDINGS if go or go_next else ENDINGS)
    if rng.random() < 0.2:
        text = text[:rng.randrange(len(text) + 1)]
    return text


def old_score_files(rng):
    files = {}
    for name in rng.sample([n for n in NAMES[:6]], rng.randrange(3)):
        text = b"OLD %s\r\n" % name * rng.randrange(1, 4)
        if rng.random() < 0.5:
            text += b"\x1a" + b"z" * rng.randrange(3)
        if rng.random() < 0.1:
            text = b"y" * 200 + b"\x1a" + b"w" * 140  # Ctrl-Z before the tail
        files[name.decode()] = text
    return files


def lay_out(folder, report, old):
    os.makedirs(os.path.join(folder, "FBB"))
    with open(os.path.join(folder, "REP.TXT"), "wb") as out:
        out.write(report)
    for name, data in old.items():
        with open(os.path.join(folder, "FBB", name), "wb") as out:
            out.write(data)


def result(folder, status, output):
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if rel in ("OUT.TXT", "ST.TXT"):
                continue
            files[rel] = open(path, "rb").read()
    return status, output, files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True, help="the Linux program")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1003)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    cases = [(report_file(rng), old_score_files(rng))
             for _ in range(args.cases)]

    work = tempfile.mkdtemp(prefix="tallymoor-diff-")
    started = time.monotonic()
    try:
        linux_results = []
        for n, (report, old) in enumerate(cases):
            folder = os.path.join(work, "linux", "D%03d" % n)
            lay_out(folder, report, old)
            run = subprocess.run(
                [os.path.abspath(args.linux), "REP.TXT"], cwd=folder,
                env={"FBB": os.path.join(folder, "FBB")},
                stdin=subprocess.DEVNULL, capture_output=True)
            linux_results.append(result(folder, run.returncode, run.stdout))

        drive_c = os.path.join(work, "c")
        os.makedirs(drive_c)
        shutil.copy(dosbox_tree.PROGRAM, drive_c)
        lines = ["@ECHO OFF"]
        for n, (report, old) in enumerate(cases):
            name = "D%03d" % n
            lay_out(os.path.join(drive_c, name), report, old)
            lines += ["CD \\" + name, "SET FBB=C:\\%s\\FBB" % name,
                      "C:\\TALLYMOR.COM REP.TXT>OUT.TXT"]
            lines += dosbox_tree.status_lines("ST.TXT")
        lines.append("EXIT")
        with open(os.path.join(drive_c, "DIFF.BAT"), "wb") as out:
            out.write(dosbox_tree.batch(lines))
        dosbox_tree.run_dosbox(drive_c, "DIFF.BAT", timeout=600)

        differences = 0
        for n in range(len(cases)):
            folder = os.path.join(drive_c, "D%03d" % n)
            status = dosbox_tree.read_status(os.path.join(folder, "ST.TXT"))
            output = open(os.path.join(folder, "OUT.TXT"), "rb").read()
            dos_result = result(folder, status, output)
            if dos_result != linux_results[n]:
                differences += 1
                print("DIFFERENT: case D%03d\n  report %r\n  old    %r\n"
                      "  linux  %r\n  dos    %r" % (n, cases[n][0], cases[n][1],
                                                  linux_results[n], dos_result))
        statuses = sorted({r[0] for r in linux_results})
        print("differential.py: %d cases (seed %d, exit statuses %s), "
              "%d differences, %.1f s"
              % (len(cases), args.seed, statuses, differences,
                 time.monotonic() - started))
        return 1 if differences else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
