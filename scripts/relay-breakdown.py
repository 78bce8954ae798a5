#!/usr/bin/python3
"""Sorts the system calls of one run (strace's output) by what they are for.

Usage: scripts/relay-breakdown.py TRACE [TRACE...]

Each TRACE is the output of `strace -o TRACE PROGRAM ...` for one run of the
relay (or of the floor, tests/po_append_floor.c). Prints, for each, the number
of system calls in each of these groups, in the order a run meets them:

  start     process start and end: exec, the C library's set-up, the time
            zone, the close signals, exit
  program   the program's own path and the Wine drives that map it
  swap look a look for a databank's swap file: the file itself, and the
            folder read that finds it in other letters
  lock      the write locks: creating, checking and removing a swap file,
            and the folder read after the create
  FileLoc   C:\\FileLoc: reads and stamps (stat, lstat)
  STATUS    the STATUS databank: reads, stamps, in-place writes
  PO input  the append of the entry
"""

import re
import sys
from collections import OrderedDict

GROUPS = ["start", "program", "swap look", "lock", "FileLoc", "STATUS", "PO input"]

CALL = re.compile(r"^(?:\d+ +)?(\w+)\((.*)$")


def classify(lines):
    counts = OrderedDict((g, 0) for g in GROUPS)
    folder_read_for = None  # the group a folder read under way belongs to
    last_swap_group = "swap look"
    last_file_group = "start"
    for line in lines:
        m = CALL.match(line)
        if not m:
            continue
        call, args = m.group(1), m.group(2)
        quoted = re.search(r'"([^"]*)"', args)
        path = quoted.group(1) if quoted else ""
        group = None
        if call in ("getdents64",) or (call == "close" and folder_read_for):
            group = folder_read_for
            if call == "close":
                folder_read_for = None
        elif "O_DIRECTORY" in args:
            if path.endswith("dosdevices"):
                group = "program"
            else:
                group = last_swap_group
            folder_read_for = group
        elif call == "readlink" or path == "/proc/self/exe":
            group = "program"
        elif "DSP." in path:
            if call == "openat" or call == "unlink":
                group = "lock"
            elif "ENOENT" in line:
                group = "swap look"
            else:
                group = "lock"
            last_swap_group = group
        elif "FileLoc" in path:
            group = "FileLoc"
        elif "STATUS" in path:
            group = "STATUS"
        elif path.endswith(".in"):
            group = "PO input"
        elif call in ("read", "pread64", "pwrite64", "write", "fcntl", "lseek", "close",
                      "newfstatat") and last_file_group in ("FileLoc", "STATUS", "PO input") \
                and "/etc/" not in path:
            group = last_file_group
        else:
            group = "start"
        if group in ("FileLoc", "STATUS", "PO input", "start") and call == "openat":
            last_file_group = group
        if call == "openat" and group in ("FileLoc", "STATUS", "PO input"):
            last_file_group = group
        counts[group] += 1
    return counts


def main():
    tables = [(name, classify(open(name).read().splitlines())) for name in sys.argv[1:]]
    width = max(len(g) for g in GROUPS)
    print(f"{'':{width}}  " + "  ".join(f"{n.rsplit('/', 1)[-1]:>12}" for n, _ in tables))
    for g in GROUPS:
        print(f"{g:{width}}  " + "  ".join(f"{t[g]:>12}" for _, t in tables))
    print(f"{'total':{width}}  " + "  ".join(f"{sum(t.values()):>12}" for _, t in tables))


if __name__ == "__main__":
    main()
