#!/usr/bin/env python3
"""Runs a command with its standard error on a new pseudo-terminal and its standard output
in a file, writes every byte the terminal received to another file, and exits with the
command's status.  usage: in_pty.py OUT_FILE TTY_FILE COMMAND [ARG...]"""
import os
import pty
import subprocess
import sys

out_path, tty_path, command = sys.argv[1], sys.argv[2], sys.argv[3:]
master, slave = pty.openpty()
with open(out_path, "wb") as out:
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=slave)
os.close(slave)
received = bytearray()
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # EIO: the child has closed its side
        break
    if not chunk:
        break
    received += chunk
status = child.wait()
with open(tty_path, "wb") as tty:
    tty.write(received)
sys.exit(status)
