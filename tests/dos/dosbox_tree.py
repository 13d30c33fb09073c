"""dosbox_tree.py: runs batch files under DOSBox and reads back what the
DOS tests need from it: the exit status through IF ERRORLEVEL, and the
console from the screen dump that SCREEN.COM writes."""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("TALLYMOOR_DOS_BUILD", os.path.join(ROOT, "build-dos"))
PROGRAM = os.path.join(BUILD, "TALLYMOR.COM")
SCREEN = os.path.join(BUILD, "SCREEN.COM")
PLATFORM_TEST = os.path.join(BUILD, "DOSTEST.COM")
CONFIG = os.path.join(HERE, "dosbox.conf")
SQUARE = "\u25a0".encode()


def batch(lines):
    """The bytes of a batch file: DOS lines, each ended in CR LF."""
    return b"".join(
        (line.encode("latin-1") if isinstance(line, str) else line) + b"\r\n"
        for line in lines)


def status_lines(target):
    """Batch lines that write the exit status of the command before them to
    `target`. DOSBox shows it only to IF ERRORLEVEL, which is true for the
    status and every lower number, so the tests climb; an IF whose condition
    is false still empties its redirect target, so one ECHO writes at the
    end."""
    lines = ["SET E=0"]
    lines += ["IF ERRORLEVEL %d SET E=%d" % (n, n) for n in range(1, 256)]
    lines.append("ECHO %%E%%>%s" % target)
    return lines


NOBODY = 65534


def run_dosbox(drive_c, batch_name, timeout=90, unprivileged=False):
    """Runs C:\\`batch_name` in a DOSBox without window or sound, with the
    host folder `drive_c` as C:. The batch must end with EXIT. With
    `unprivileged`, a root caller runs DOSBox as user nobody, to whom the
    tree is given, and takes it back after."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    # DOSBox keeps its own settings under HOME; keep them out of the user's.
    env["HOME"] = drive_c + "-home"
    os.makedirs(env["HOME"], exist_ok=True)
    prefix = []
    if unprivileged and os.geteuid() == 0:
        prefix = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                  "--clear-groups", "--"]
        owner(drive_c, NOBODY)
        owner(env["HOME"], NOBODY)
    subprocess.run(
        prefix +
        ["dosbox", "-conf", CONFIG, "-noconsole", "-c", "mount c " + drive_c,
         "-c", "c:", "-c", batch_name],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, timeout=timeout, check=True)


def owner(tree, user):
    for base, dirs, names in os.walk(tree):
        for name in [base] + [os.path.join(base, n) for n in dirs + names]:
            os.lchown(name, user, user)


def read_status(path):
    return int(open(path, "rb").read().strip())


def console_text(dump):
    """The console text a run left on a cleared screen: the rows above the
    cursor, each without its trailing blanks and ended in CR LF, then the
    cursor's row up to the cursor. The square, byte 254, comes back as the
    U+25A0 that the other platforms' tests compare with."""
    row, column = dump[2000], dump[2001]
    lines = [dump[r * 80:(r + 1) * 80].rstrip(b" ") + b"\r\n"
             for r in range(row)]
    lines.append(dump[row * 80:row * 80 + column])
    return b"".join(lines).replace(b"\xfe", SQUARE)


def screen_mode(dump):
    return dump[2002]
