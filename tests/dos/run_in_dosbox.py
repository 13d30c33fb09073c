#!/usr/bin/env python3
"""run_in_dosbox.py: the DOS program behind the end-to-end tests' command
seam (TALLYMOOR_COMMAND). Called as the program would be, with the
arguments and the exact environment a test gives it, it copies the test's
temporary folder into a DOSBox tree of 8.3 names, runs TALLYMOR.COM there
with the host paths turned into DOS paths, copies the tree back, and ends
with the program's standard output, console (on standard error) and exit
status."""

import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_tree  # noqa: E402

# The tests' folders: TempDir of tests/run_program.cc.
TEST_FOLDER = re.compile(r"/[^\s]*?/tallymoor-[A-Za-z0-9]{6}")
DOS_FOLDER = "C:\\T"


def dos_form(text, host_folder):
    """`text` with the test folder's host path turned into its DOS path."""
    if host_folder is None or host_folder not in text:
        return text
    text = text.replace(host_folder, DOS_FOLDER)
    return text.replace("/", "\\")


def copy_back(staged, host):
    """Brings the tree the run left back to the host folder, byte for byte,
    removing what the run removed."""
    for name in os.listdir(host):
        if not os.path.lexists(os.path.join(staged, name)):
            path = os.path.join(host, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    for name in os.listdir(staged):
        source = os.path.join(staged, name)
        target = os.path.join(host, name)
        if os.path.isdir(source) and not os.path.islink(source):
            os.makedirs(target, exist_ok=True)
            copy_back(source, target)
        elif os.path.isfile(source):
            data = open(source, "rb").read()
            if not os.path.isfile(target) or open(target, "rb").read() != data:
                with open(target, "wb") as out:
                    out.write(data)


def main():
    arguments = sys.argv[1:]
    environment = [f"{k}={v}" for k, v in os.environ.items()]
    found = [m.group(0) for text in arguments + environment + [os.getcwd()]
             for m in TEST_FOLDER.finditer(text)]
    host_folder = found[0] if found else None

    stage = tempfile.mkdtemp(prefix="tallymoor-dos-")
    try:
        drive_c = os.path.join(stage, "c")
        os.makedirs(drive_c)
        if host_folder:
            shutil.copytree(host_folder, os.path.join(drive_c, "T"),
                            symlinks=True)
        shutil.copy(dosbox_tree.PROGRAM, drive_c)
        shutil.copy(dosbox_tree.SCREEN, drive_c)
        lines = ["@ECHO OFF"]
        for name, value in os.environ.items():
            lines.append("SET %s=%s" % (name, dos_form(value, host_folder)
                                        .replace("%", "%%")))
        cwd = dos_form(os.getcwd(), host_folder)
        if cwd.startswith(DOS_FOLDER):
            lines.append("CD " + cwd[2:])
        tail = " ".join(dos_form(a, host_folder) for a in arguments)
        lines += ["CLS", "C:\\TALLYMOR.COM %s>C:\\OUT.TXT" % tail]
        lines += dosbox_tree.status_lines("C:\\ST.TXT")
        lines += ["C:\\SCREEN.COM C:\\SCR.BIN", "EXIT"]
        with open(os.path.join(drive_c, "RUN.BAT"), "wb") as out:
            out.write(dosbox_tree.batch(lines))
        dosbox_tree.run_dosbox(drive_c, "RUN.BAT")

        if host_folder:
            copy_back(os.path.join(drive_c, "T"), host_folder)
        sys.stdout.buffer.write(open(os.path.join(drive_c, "OUT.TXT"),
                                     "rb").read())
        dump = open(os.path.join(drive_c, "SCR.BIN"), "rb").read()
        sys.stderr.buffer.write(dosbox_tree.console_text(dump))
        return dosbox_tree.read_status(os.path.join(drive_c, "ST.TXT"))
    finally:
        shutil.rmtree(stage, ignore_errors=True)
        shutil.rmtree(stage + "-home", ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
