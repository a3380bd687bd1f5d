#!/usr/bin/env python3
"""System calls per added area of a whole run, traced with strace -c -f.

Builds two installations that differ only in how many areas the run adds
(each added area comes with one echo the index lists), traces the program
on both, and prints the difference per added area, by call, with and
without new JAM bases; with --floor, the same for the floor program
(zovek_floor), the least a run must call.

    bench/syscalls_per_area.py build/default/run/zovek [smaller larger]
                               [--floor build/default/bench/zovek_floor]
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

MAIN_CONFIG_SIZE = 134
CREATE_BASES_OFFSET = 41
DEFAULTS_CONFIG_SIZE = 330
BASE_DIRECTORY_OFFSET = 44
TELEGARD_CONFIG_SIZE = 7076
AREA_RECORD_SIZE = 380
SEQUENCE_OFFSET = 335
INDEX_ENTRY_SIZE = 11
BASE_FORMAT_JAM = 1


def make_installation(root, added, bases):
    """zovek.dat, default.dat, tg/CONFIG.TG, tg/MAREAS.DAT (one record),
    tg/MAREAS.IDX (added names) and ECHOES.NA (2 x added echoes, every
    other one listed in the index)."""
    os.makedirs(os.path.join(root, "tg"))
    os.makedirs(os.path.join(root, "msgbase"))
    main = bytearray(MAIN_CONFIG_SIZE)
    main[0:3] = b"tg/"
    struct.pack_into("<H", main, CREATE_BASES_OFFSET, 1 if bases else 0)
    defaults = bytearray(DEFAULTS_CONFIG_SIZE)
    struct.pack_into("<H", defaults, 0, BASE_FORMAT_JAM)
    defaults[BASE_DIRECTORY_OFFSET:BASE_DIRECTORY_OFFSET + 8] = b"msgbase/"
    telegard = bytearray(TELEGARD_CONFIG_SIZE)
    telegard[2] = 3
    telegard[3:6] = b"tg/"
    record = bytearray(AREA_RECORD_SIZE)
    struct.pack_into("<I", record, SEQUENCE_OFFSET, 1)
    index = bytearray()
    lines = []
    for i in range(added):
        listed = b"I%07d" % i
        entry = bytearray(INDEX_ENTRY_SIZE)
        entry[0] = len(listed)
        entry[1:1 + len(listed)] = listed
        index += entry
        for tag in (listed.decode(), "E%07d" % i):
            lines.append("%s   Description of echo %s\n" % (tag, tag))
    files = {
        "zovek.dat": main,
        "default.dat": defaults,
        "tg/CONFIG.TG": telegard,
        "tg/MAREAS.DAT": record,
        "tg/MAREAS.IDX": index,
        "ECHOES.NA": "".join(lines).encode(),
    }
    for name, content in files.items():
        with open(os.path.join(root, name), "wb") as out:
            out.write(content)


def trace(program, added, bases):
    """Calls by name for one run."""
    root = tempfile.mkdtemp(prefix="zvk-trace-")
    try:
        make_installation(os.path.join(root, "bbs"), added, bases)
        summary = os.path.join(root, "strace.txt")
        subprocess.run(["strace", "-c", "-f", "-o", summary, program, "ECHOES.NA"],
                       cwd=os.path.join(root, "bbs"), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        calls = {}
        with open(summary) as lines:
            for line in lines:
                fields = line.split()
                if len(fields) >= 5 and re.match(r"^[0-9.]+$", fields[0]) and fields[-1] != "total":
                    calls[fields[-1]] = int(fields[3])
        return calls
    finally:
        shutil.rmtree(root)


def main():
    arguments = sys.argv[1:]
    floor = None
    if "--floor" in arguments:
        at = arguments.index("--floor")
        if at + 1 >= len(arguments):
            sys.exit(__doc__)
        floor = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) not in (1, 3):
        sys.exit(__doc__)
    programs = [("", os.path.abspath(arguments[0]))]
    if floor is not None:
        programs.append(("floor ", floor))
    smaller, larger = (int(arguments[1]), int(arguments[2])) if len(arguments) == 3 else (1000, 2000)
    for label, program in programs:
        for bases in (False, True):
            few = trace(program, smaller, bases)
            many = trace(program, larger, bases)
            added = larger - smaller
            per_call = {name: (many.get(name, 0) - few.get(name, 0)) / added
                        for name in set(few) | set(many)}
            shown = {name: count for name, count in per_call.items() if abs(count) >= 0.001}
            print("%s%s: %.2f calls per added area (%s)" % (
                label, "with JAM bases" if bases else "without bases", sum(shown.values()),
                ", ".join("%s %.3g" % item
                          for item in sorted(shown.items(), key=lambda i: -i[1]))))


if __name__ == "__main__":
    main()
