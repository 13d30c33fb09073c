#!/usr/bin/env python3
"""peaks.py: the DOS program's peak heap and stack, measured by a build
that records them (cmake --preset dos -B build-dos-peaks
-DTALLYMOOR_DOS_PEAKS=ON): it writes PEAKS.TXT as it ends. The heap's peak
is the most its blocks spanned at once, headers and the 256 bytes kept for
the stop included; the stack's is the depth below its top that a pattern
laid at start no longer holds."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def batch(lines):
    """The bytes of a batch file: DOS lines, each ended in CR LF."""
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def run_dosbox(drive_c, batch_name):
    """Runs C:\\`batch_name`, which ends with EXIT, in a DOSBox without
    window or sound, with the host folder `drive_c` as C:."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # DOSBox keeps its own settings under HOME; keep them out of the user's.
    env["HOME"] = drive_c + "-home"
    os.makedirs(env["HOME"], exist_ok=True)
    subprocess.run(
        ["dosbox", "-conf", os.path.join(HERE, "dosbox.conf"), "-noconsole",
         "-c", "mount c " + drive_c, "-c", "c:", "-c", batch_name],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, timeout=90, check=True)


def report_to(name, body=b"PA3ABC 100"):
    return b"GO_HIGHSCORE : " + name + b"\r\n" + body + b"\r\nSTOP_HIGHSCORE\r\n"


RUNS = [
    ("one report", report_to(b"TETRIS.SC")),
    ("500 new score files", b"".join(report_to(b"N%03d.SC" % i)
                                      for i in range(500))),
    ("a 300-character line", report_to(b"A.SC", b"x" * 300)),
    ("a stop with 103", b"STOP_HIGHSCORE\r\n"),
    ("the setup message", None),
]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "build-dos-peaks")
    drive_c = tempfile.mkdtemp(prefix="tallymoor-peaks-")
    try:
        shutil.copy(os.path.join(build, "TALLYMOR.COM"), drive_c)
        lines = ["@ECHO OFF"]
        for n, (_, report) in enumerate(RUNS):
            folder = os.path.join(drive_c, "P%d" % n)
            os.makedirs(os.path.join(folder, "FBB"))
            lines += ["CD \\P%d" % n]
            if report is None:
                lines += ["SET FBB=", "C:\\TALLYMOR.COM>NUL"]
                continue
            with open(os.path.join(folder, "R.TXT"), "wb") as out:
                out.write(report)
            lines += ["SET FBB=C:\\P%d\\FBB" % n, "C:\\TALLYMOR.COM R.TXT>NUL"]
        lines.append("EXIT")
        with open(os.path.join(drive_c, "PEAKS.BAT"), "wb") as out:
            out.write(batch(lines))
        run_dosbox(drive_c, "PEAKS.BAT")
        for n, (why, _) in enumerate(RUNS):
            peaks = open(os.path.join(drive_c, "P%d" % n, "PEAKS.TXT"),
                         "rb").read().decode().strip()
            print("%-22s %s" % (why + ":", peaks))
    finally:
        shutil.rmtree(drive_c, ignore_errors=True)
        shutil.rmtree(drive_c + "-home", ignore_errors=True)


if __name__ == "__main__":
    main()
