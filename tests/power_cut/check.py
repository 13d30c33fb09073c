#!/usr/bin/env python3
"""check.py STATE: the figures of one disk state of the power-cut test.

STATE holds HISCORE (the score file, if any), reports/ (the report files
left) and filed (the scores the game called filed, one a line). Prints

  filed=N lost=N doubled=N hidden=N torn=N back=N

filed: scores called filed; lost: of those, none whole in the score file
and no whole report file left to file it; doubled: extra whole copies of
a score in the score file; hidden: whole reports after a Ctrl-Z, which a
DOS reader never reaches; torn: report heads without their STOP line in
the score file; back: scores called filed whose report file is there
again (its delete undone by the cut).
"""
import os
import sys


def reports(data):
    """(score, whole, offset) for each report in the bytes of a file."""
    found, current, offset = [], None, 0
    for line in data.split(b"\r\n"):
        upper = line.upper()
        if b"GO_HIGHSCORE" in upper:
            if current:
                found.append((current[0], False, current[1]))
            current = [None, offset]
        elif current and b"STOP_HIGHSCORE" in upper:
            found.append((current[0], True, current[1]))
            current = None
        elif current and current[0] is None:
            words = line.split()
            if len(words) == 2 and words[1].isdigit():
                current[0] = int(words[1])
        offset += len(line) + 2
    if current:
        found.append((current[0], False, current[1]))
    return found


def main():
    state = sys.argv[1]
    path = os.path.join(state, "HISCORE")
    data = open(path, "rb").read() if os.path.exists(path) else b""
    filed = {int(line) for line in open(os.path.join(state, "filed"))
             if line.strip().isdigit()}
    stop = data.find(b"\x1a")
    counts, hidden, torn = {}, 0, 0
    for score, whole, offset in reports(data):
        if not whole:
            torn += 1
            continue
        counts[score] = counts.get(score, 0) + 1
        if 0 <= stop < offset:
            hidden += 1
    waiting = set()
    folder = os.path.join(state, "reports")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "rb") as report:
            waiting |= {s for s, whole, _ in reports(report.read()) if whole}
    lost = sum(1 for s in filed if s not in counts and s not in waiting)
    doubled = sum(n - 1 for n in counts.values())
    back = len(filed & waiting)
    print(f"filed={len(filed)} lost={lost} doubled={doubled} hidden={hidden} "
          f"torn={torn} back={back}")


if __name__ == "__main__":
    main()
