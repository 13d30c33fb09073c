#!/usr/bin/env python3
"""report_cases.py: random report files with old score files, for the
differential of scripts/test-freedos.sh: the same cases go to the Linux
program and to TALLYMOR.COM, which must leave the same bytes.

    report_cases.py SEED COUNT FOLDER

Lays out FOLDER/Dnnn/REP.TXT and FOLDER/Dnnn/FBB/ with the case's old
score files. Names stay in capitals and 8.3, where both file systems name
one file alike."""
import os
import random
import sys

NAMES = ["TETRIS.SC", "A.SC", "B", "PACMAN.HI", "SCORES", "X1.SC",
         "..\\EVIL", "C:EVIL"]
# Mostly CR LF; a lone CR, a lone LF and CR CR LF now and then.
ENDINGS = ["\r\n"] * 8 + ["\r", "\n", "\r\r\n"]
# A lone LF next to a GO line would join it to its neighbour, bringing
# other text into the name's columns.
GO_ENDINGS = ["\r\n", "\r", "\r\r\n"]


def noise(draw):
    kind = draw.randrange(10)
    if kind == 0:
        return "x" * (250 + draw.randrange(70))
    if kind == 1:
        return "".join(draw.choice("abc _GO\x1a\t\x00\xe9")
                       for _ in range(1 + draw.randrange(29)))
    if kind == 2:
        return "noise STOP_HIGHSCORE" if draw.random() < 0.3 else ""
    return "PA%dABC %d" % (draw.randrange(10), draw.randrange(100000))


def go_line(draw):
    # A GO line without a name opens the folder itself, which the Linux
    # program and a real DOS kernel refuse with different numbers (5 and
    # 3): not drawn here.
    marker = draw.choice(["GO_HIGHSCORE", "go_highscore", "Go_HighScore"])
    # The name fills columns 16 to 24, padded with the blanks DOS drops.
    line = marker + " : " + draw.choice(NAMES).ljust(9)
    if draw.random() < 0.2:
        line += " STOP_HIGHSCORE"
    return line


def report(draw):
    lines = []  # (a GO line?, its text)
    for _ in range(1 + draw.randrange(11)):
        r = draw.random()
        if r < 0.25:
            lines.append((True, go_line(draw)))
        elif r < 0.4:
            lines.append((False, draw.choice(["STOP_HIGHSCORE",
                                              "stop_highscore"])))
        else:
            lines.append((False, noise(draw)))
    text = ""
    for n, (is_go, line) in enumerate(lines):
        go_next = n + 1 < len(lines) and lines[n + 1][0]
        text += line + draw.choice(GO_ENDINGS if is_go or go_next
                                   else ENDINGS)
    if draw.random() < 0.2:
        text = text[:draw.randrange(len(text) + 1)]
    return text


def old_score_files(draw):
    files = {}
    for name in draw.sample(NAMES[:6], draw.randrange(3)):
        text = ("OLD %s\r\n" % name) * (1 + draw.randrange(3))
        if draw.random() < 0.5:
            text += "\x1a" + "z" * draw.randrange(3)
        if draw.random() < 0.1:  # a Ctrl-Z before the tail
            text = "y" * 200 + "\x1a" + "w" * 140
        files[name] = text
    return files


def main():
    seed, count, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    draw = random.Random(seed)
    for n in range(count):
        case = os.path.join(folder, "D%03d" % n)
        os.makedirs(os.path.join(case, "FBB"))
        with open(os.path.join(case, "REP.TXT"), "wb") as out:
            out.write(report(draw).encode("latin-1"))
        for name, text in old_score_files(draw).items():
            with open(os.path.join(case, "FBB", name), "wb") as out:
                out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
