#!/usr/bin/env python3
"""dos_cases.py: the cases only the DOS program has, run under DOSBox in
one batch, each in a folder of its own: the command tail as DOS hands it
over, the console on the screen and not in redirected output, the screen
mode switch, DOS's names and devices, wildcards, SET FBB= in a batch, and a
run with many new score files. Each case is checked byte for byte: its
standard output, screen, exit status and every file of its folder."""

import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_tree  # noqa: E402

ROOT = dosbox_tree.ROOT
BANNER = b"Tallymoor for FBB  v1.03   (c) the Tallymoor authors\r\n"
SQUARE = dosbox_tree.SQUARE
SETUP = (BANNER + SQUARE + b" Error : kan FBB setting niet vinden.\r\n"
         b"  u bent waarschijnlijk vergeten de FBB setting op te nemen\r\n"
         b"  in uw appel.bat of autoexec.bat !\r\n"
         b"  zet SET FBB=<path naar fbb> erin    vb: SET FBB=C:\\FBB\r\n"
         b"\r\n")
ARGUMENTS = BANNER + SQUARE + b" invalid number of parameters !\r\n"
REPORT = b"GO_HIGHSCORE : TETRIS.SC\r\nPA3ABC 100\r\nSTOP_HIGHSCORE\r\n"


def stop(number, location):
    return b"Runtime error %03d at %s.\r\n" % (number, location.encode())


def report_to(name):
    return b"GO_HIGHSCORE : " + name + b"\r\nx\r\nSTOP_HIGHSCORE\r\n"


MANY = b"".join(report_to(b"N%03d.SC" % i) for i in range(400))

# Each case: why, the files of its folder before (paths with "/"), the
# batch lines that run the program (%D stands for the case's folder, %O
# for the file that takes standard output), and what must follow. Files
# after default to the files before plus none; "after" lists the whole
# folder but the report.
CASES = [
    dict(why="blanks and tabs separate arguments: three, so it files",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB",
              "C:\\TALLYMOR.COM  \t %D\\REP.TXT\tB  C \t>%O"],
         after={"FBB/TETRIS.SC": REPORT}),
    dict(why="quotes are ordinary bytes: \"A B\" is two arguments, so four",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT \"A B\" C>%O"],
         console=ARGUMENTS),
    dict(why="a quoted path is a name with quotes: it names nothing",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM \"%D\\REP.TXT\">%O"]),
    dict(why="a tail of 126 bytes is read to its last byte: four arguments",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB", "CD %D", "C:\\TALLYMOR.COM%T>%O"],
         tail=b" REP.TXT" + b" " * 112 + b" A B C", console=ARGUMENTS),
    dict(why="the messages go to the screen, not to redirected output",
         before={"REP.TXT": REPORT},
         run=["SET FBB=", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         console=SETUP),
    dict(why="SET FBB= with a blank before = sets no FBB",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB =%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O",
              "SET FBB ="],
         console=SETUP),
    dict(why="no arguments: the argument message",
         before={"FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM>%O"],
         console=ARGUMENTS),
    dict(why="the stop's message goes to standard output, and to NUL",
         before={"REP.TXT": b"STOP_HIGHSCORE\r\n", "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT > NUL"],
         status=103),
    dict(why="the stop's message in redirected output",
         before={"REP.TXT": b"STOP_HIGHSCORE\r\n", "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=103, output=stop(103, "0001:00D0")),
    dict(why="a graphics screen is switched to 80x25 colour text first",
         before={"FBB/": None},
         run=["C:\\SCREEN.COM /GRAPHICS", "SET FBB=%D\\FBB",
              "C:\\TALLYMOR.COM>%O"],
         console=ARGUMENTS),
    dict(why="NUL as score name is a device: 5, nothing written",
         before={"REP.TXT": report_to(b"NUL"), "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=5, output=stop(5, "0002:0020")),
    dict(why="CON with an extension is a device too: nothing on the screen",
         before={"REP.TXT": report_to(b"CON.SC"), "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=5, output=stop(5, "0002:0020")),
    dict(why="PRN is a device: 5",
         before={"REP.TXT": report_to(b"PRN"), "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=5, output=stop(5, "0002:0020")),
    dict(why="an entry FBB = before FBB= is passed over",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB =C:\\NOWHERE", "SET FBB=%D\\FBB",
              "C:\\TALLYMOR.COM %D\\REP.TXT>%O", "SET FBB ="],
         after={"FBB/TETRIS.SC": REPORT}),
    dict(why="a path too long for DOS is refused with DOS's number",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB\\" + "\\".join(["ABCDEFGH"] * 12),
              "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=3, output=stop(3, "0001:0020")),
    dict(why="a name in small letters with a trailing blank reaches the file",
         before={"REP.TXT": report_to(b"tetris.sc "),
                 "FBB/TETRIS.SC": b"OLD\r\n\x1a"},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         after={"FBB/TETRIS.SC": b"OLD\r\n" + report_to(b"tetris.sc ")}),
    dict(why="a name longer than 8.3 is cut by DOS to the existing file",
         before={"REP.TXT": report_to(b"SCORELIST"),
                 "FBB/SCORELIS": b"OLD\r\n"},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         after={"FBB/SCORELIS": b"OLD\r\n" + report_to(b"SCORELIST")}),
    dict(why="a GO line too short for a name opens the folder itself: 5",
         before={"REP.TXT": b"GO_HIGHSCORE\r\nx\r\n", "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=5, output=stop(5, "0001:0030")),
    dict(why="a wildcard that matches passes the search; the open fails",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\R*.TXT>%O"],
         status=2, output=stop(2, "0001:0010")),
    dict(why="a wildcard that matches nothing: no report file, no output",
         before={"REP.TXT": REPORT, "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\X?.TXT>%O"]),
    dict(why="APPEL.BAT sets FBB and passes the status on in ERRORLEVEL",
         before={"REP.TXT": REPORT, "FBB/": None},
         appel=True,
         run=["CALL %D\\APPEL.BAT %D\\REP.TXT"],
         after={"FBB/TETRIS.SC": REPORT}),
    dict(why="APPEL.BAT passes a stop's number on in ERRORLEVEL",
         before={"REP.TXT": b"x\r\nSTOP_HIGHSCORE\r\n", "FBB/": None},
         appel=True,
         run=["CALL %D\\APPEL.BAT %D\\REP.TXT"],
         status=103, console=stop(103, "0001:00D0")),
    dict(why="400 new score files in one run: the heap frees what it held",
         before={"REP.TXT": MANY, "FBB/": None},
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         after={"FBB/N%03d.SC" % i: report_to(b"N%03d.SC" % i)
                for i in range(400)}),
    # Root may write a read-only host file: this case runs in a DOSBox of
    # an unprivileged user.
    dict(why="a read-only score file is access denied: 5, left as it was",
         before={"REP.TXT": REPORT, "FBB/TETRIS.SC": b"OLD\r\n"},
         read_only=["FBB/TETRIS.SC"], unprivileged=True,
         run=["SET FBB=%D\\FBB", "C:\\TALLYMOR.COM %D\\REP.TXT>%O"],
         status=5, output=stop(5, "0001:0030")),
    # DOSTEST.COM raises what DOSBox never raises itself.
    dict(why="a critical error during a call gives 150 plus its code",
         before={}, run=["C:\\DOSTEST.COM CRITICAL>%O"],
         output=b"drive not ready: 152\r\nwrite-protected: 150\r\n"
                b"no fault: 2\r\nsuccess forgets it: 0\r\nthen: 2\r\n"),
    dict(why="a user break is noted, and the run ends with ^C and 255",
         before={}, run=["C:\\DOSTEST.COM BREAK>%O"],
         output=b"break seen\r\n", console=b"^C\r\n", status=255),
    dict(why="without SHARE a lock is an unknown function, and no failure",
         before={}, run=["C:\\DOSTEST.COM LOCK>%O"],
         output=b"lock: error 1\r\nLock: 0\r\n"),
    dict(why="a full heap stops with 8 and cuts the score file back",
         before={"SCORE.SC": b"OLD\r\n\x1a"},
         run=["CD %D", "C:\\DOSTEST.COM MEMORY>%O"],
         status=8, output=stop(8, "0003:0010"),
         after={"SCORE.SC": b"OLD\r\n"}),
]


def appel_bat(folder):
    """The shipped APPEL.BAT with this case's FBB folder in place of C:\\FBB."""
    text = open(os.path.join(ROOT, "cmake", "dos-appel.bat"), "rb").read()
    text = text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return text.replace(b"SET FBB=C:\\FBB", b"SET FBB=" + folder + b"\\FBB")


def lay_out(folder, files):
    os.makedirs(folder, exist_ok=True)
    for path, data in files.items():
        host = os.path.join(folder, *path.rstrip("/").split("/"))
        if data is None:
            os.makedirs(host, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(host), exist_ok=True)
            with open(host, "wb") as out:
                out.write(data)


def files_of(folder):
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = (
                open(path, "rb").read())
    return found


def run_cases(cases, first, unprivileged):
    """Runs `cases` in one DOSBox start, in folders numbered from `first`;
    prints each difference and returns how many there were."""
    drive_c = tempfile.mkdtemp(prefix="tallymoor-doscases-")
    try:
        shutil.copy(dosbox_tree.PROGRAM, drive_c)
        shutil.copy(dosbox_tree.SCREEN, drive_c)
        shutil.copy(dosbox_tree.PLATFORM_TEST, drive_c)
        lines = ["@ECHO OFF"]
        for n, case in enumerate(cases, first):
            name = "C%02d" % n
            folder = "C:\\" + name
            lay_out(os.path.join(drive_c, name), case["before"])
            if case.get("appel"):
                lay_out(os.path.join(drive_c, name),
                        {"APPEL.BAT": appel_bat(folder.encode())})
            for path in case.get("read_only", []):
                os.chmod(os.path.join(drive_c, name, *path.split("/")), 0o444)
            lines += ["CD \\", "CLS"]
            for line in case["run"]:
                line = line.encode().replace(b"%D", folder.encode())
                line = line.replace(b"%O", (folder + "\\OUT.TXT").encode())
                line = line.replace(b"%T", case.get("tail", b""))
                lines.append(line)
            lines += dosbox_tree.status_lines(folder + "\\ST.TXT")
            lines += ["C:\\SCREEN.COM %s\\SCR.BIN" % folder, "SET FBB="]
        lines.append("EXIT")
        with open(os.path.join(drive_c, "CASES.BAT"), "wb") as out:
            out.write(dosbox_tree.batch(lines))
        dosbox_tree.run_dosbox(drive_c, "CASES.BAT", unprivileged=unprivileged)

        failures = 0
        for n, case in enumerate(cases, first):
            folder = os.path.join(drive_c, "C%02d" % n)
            got = files_of(folder)
            out = got.pop("OUT.TXT", b"")
            status = dosbox_tree.read_status(os.path.join(folder, "ST.TXT"))
            dump = got.pop("SCR.BIN")
            got.pop("ST.TXT")
            want = {k: v for k, v in case["before"].items() if v is not None}
            if case.get("appel"):
                want["APPEL.BAT"] = appel_bat(("C:\\C%02d" % n).encode())
            want.update(case.get("after", {}))
            checks = [
                ("exit status", case.get("status", 0), status),
                ("standard output", case.get("output", b""), out),
                ("screen", case.get("console", b""),
                 dosbox_tree.console_text(dump)),
                ("screen mode", 3, dosbox_tree.screen_mode(dump)),
                ("files", want, got),
            ]
            for what, expected, actual in checks:
                if expected != actual:
                    failures += 1
                    print("FAILED: %s: %s\n  expected %r\n  got      %r"
                          % (case["why"], what, expected, actual))
        return failures
    finally:
        shutil.rmtree(drive_c, ignore_errors=True)
        shutil.rmtree(drive_c + "-home", ignore_errors=True)


def main():
    started = time.monotonic()
    plain = [c for c in CASES if not c.get("unprivileged")]
    unprivileged = [c for c in CASES if c.get("unprivileged")]
    failures = run_cases(plain, 0, False)
    failures += run_cases(unprivileged, len(plain), True)
    print("dos_cases.py: %d cases, %d failures, %.1f s"
          % (len(CASES), failures, time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
