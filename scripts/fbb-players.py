#!/usr/bin/env python3
r"""fbb-players.py PORT OUTDIR < STEPS: plays several telnet sessions at once.

Each line of STEPS is "NAME ACTION [TEXT]", done in order:
  NAME connect       opens NAME's session to 127.0.0.1:PORT
  NAME expect TEXT   waits until NAME has received TEXT since its last match
  NAME send TEXT     sends TEXT and a CR
  NAME closed        waits until the BBS has closed NAME's session
In TEXT, \r and \n stand for CR and LF, \xNN for the byte NN. Every wait
is bounded by WAIT seconds. OUTDIR/NAME.txt gets every byte a
session received, with a line ">>> TEXT" before the answer to each send.
Ends with status 1 at the first step that fails.
"""
import os
import re
import socket
import sys
import time

WAIT = 15.0


class Session:
    def __init__(self, name, port, outdir):
        self.name = name
        self.pending = b""  # received since the last match
        self.log = open(os.path.join(outdir, name + ".txt"), "wb")
        deadline = time.monotonic() + WAIT
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), 1.0)
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def receive(self, deadline):
        self.sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            data = self.sock.recv(4096)
        except socket.timeout:
            return None
        self.log.write(data)
        self.log.flush()
        self.pending += data
        return data

    def expect(self, text):
        want = text.encode("latin-1")
        deadline = time.monotonic() + WAIT
        while want not in self.pending:
            if time.monotonic() > deadline:
                raise TimeoutError(f"no {text!r}; got {self.pending!r}")
            if self.receive(deadline) == b"":
                raise EOFError(f"closed before {text!r}; got {self.pending!r}")
        self.pending = self.pending[self.pending.index(want) + len(want):]

    def send(self, text):
        self.log.write(b">>> " + text.encode("latin-1") + b"\n")
        self.sock.sendall(text.encode("latin-1") + b"\r")

    def closed(self):
        deadline = time.monotonic() + WAIT
        while self.receive(deadline) != b"":
            if time.monotonic() > deadline:
                raise TimeoutError(f"still open; got {self.pending!r}")


def main():
    port, outdir = int(sys.argv[1]), sys.argv[2]
    sessions = {}
    for number, line in enumerate(sys.stdin.read().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        name, action, text = (line.split(" ", 2) + [""])[:3]
        text = text.replace("\\r", "\r").replace("\\n", "\n")
        text = re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: chr(int(m[1], 16)), text)
        try:
            if action == "connect":
                sessions[name] = Session(name, port, outdir)
            elif action == "expect":
                sessions[name].expect(text)
            elif action == "send":
                sessions[name].send(text)
            elif action == "closed":
                sessions[name].closed()
            else:
                raise ValueError(f"unknown action {action!r}")
        except (OSError, ValueError, KeyError, EOFError) as error:
            print(f"fbb-players.py: step {number} ({line}): {error}",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
