#!/usr/bin/env python3
"""The whole programs, each a new process as a sysop starts it, measured
against the work they must do.

Each case is a fresh installation (zovekcfg demo, its configuration set for
no bases, JAM or Squish bases) and a generated echolist: new echoes, or half
of them colliding (each second echo's base name is the first's). A round runs,
in turn and each from the installation as made:

    zovek_floor   the floor: the same records, base files and journal lines
                  with their checks, the same flushes, and nothing else
    preview       zovekcfg preview of the list
    names         zovekcfg names of the list
    run           zovek, headless (no terminal), with the journal, the flush
                  and the encoding judgement that the installation has
    export        zovekcfg export --tosser fidoconfig of that run (with bases:
                  a run without bases has nothing to export)
    undo          zovekcfg undo of that run

The file systems are flushed before each program so that no program pays
for another's writes. Every program's output is checked (the counts of areas
added and skipped, MAREAS.DAT, the journal, the base files, the undo's
restoring of MAREAS.DAT and of the base directory; in the first round the
floor's records, base files and journal lines are compared with the run's):
a program that fails or writes something else ends the benchmark with exit
status 1. The ratios are reported, never judged: the table shows the targets
beside them.

The table (markdown) gives for each case the medians of the rounds, the run
against the floor and each companion against the run of the same round, with
the lowest and highest ratio of the rounds (the noise), and the peak memory
(ru_maxrss) of each program.

    bench/process_bench.py [--build DIR] [--quick] [--rounds N]
                           [--sizes N,N,...] [--base-sizes N,N,...]
                           [--markdown FILE] [--data FILE] [--before FILE]
                           [--dir DIR]

--build is the release build (build/default by default); --quick is CI's
short set (10,000 echoes, 3 rounds); --before bench/BEFORE.json puts the
figures of the programs before they were brought near the floor beside the
new ones.
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RECORD_SIZE = 380
RECORD_CREATION_TIME = slice(331, 335)
JAM_CREATION_TIME = slice(4, 8)
FILES_PER_BASE = {"none": 0, "jam": 5, "squish": 4}
FORMAT_CODE = {"jam": 1, "squish": 2}
ECHOLIST = "BACKBONE.NA"
JOURNAL = "ZOVEK.LOG"
AKA = "2:250/1"

SIZES = [10000, 100000, 1000000]
BASE_SIZES = [10000, 100000]
ROUNDS = 5
QUICK_SIZES = [10000]
QUICK_ROUNDS = 3

PROGRAMS = ["floor", "preview", "names", "run", "export", "undo"]
COMPANIONS = ["preview", "names", "export", "undo"]


class BenchFailure(Exception):
    """A program failed or wrote what it should not have."""


# ---- The lists and the installation -----------------------------------------

def echolist(kind, echoes):
    """The list's text and the counts a run of it adds and skips."""
    lines = []
    if kind == "new":
        for i in range(echoes):
            tag = "E%07d" % i
            lines.append("%s   Description of new echo %s\n" % (tag, tag))
        return "".join(lines), echoes, 0
    for i in range(echoes // 2):
        for second in "AB":
            tag = "C%07d%s" % (i, second)
            lines.append("%s   Description of colliding echo %s\n" % (tag, tag))
    return "".join(lines), echoes // 2, echoes // 2


class Installation:
    """A demo installation with the case's configuration and list, and what it
    held when made, to go back to and to check against."""

    def __init__(self, programs, parent, bases, kind, echoes):
        self.programs = programs
        self.root = tempfile.mkdtemp(prefix="zvk-process-", dir=parent)
        self.bases = bases
        self.files_per_base = FILES_PER_BASE[bases]
        home = os.path.join(self.root, "bbs")
        self.home = home
        run_checked([programs.zovekcfg, "demo", home])
        settings = ["createBases=0"] if bases == "none" else [
            "createBases=1", "baseFormat=%d" % FORMAT_CODE[bases]]
        run_checked([programs.zovekcfg, "set"] + settings, cwd=home)
        text, self.added, self.skipped = echolist(kind, echoes)
        with open(os.path.join(home, ECHOLIST), "w") as out:
            out.write(text)
        self.areas_file = os.path.join(home, "tg", "data", "MAREAS.DAT")
        self.base_directory = os.path.join(home, "msgbase")
        self.journal = os.path.join(home, JOURNAL)
        with open(self.areas_file, "rb") as areas:
            self.areas_before = areas.read()
        self.bases_before = sorted(os.listdir(self.base_directory))
        if os.path.exists(self.journal) or self.bases_before:
            raise BenchFailure("the demo installation has a journal or bases already")

    def restore(self):
        """Back to the installation as made."""
        with open(self.areas_file, "r+b") as areas:
            areas.truncate(len(self.areas_before))
        if os.path.exists(self.journal):
            os.unlink(self.journal)
        if sorted(os.listdir(self.base_directory)) != self.bases_before:
            shutil.rmtree(self.base_directory)
            os.mkdir(self.base_directory)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_checked(argv, cwd=None):
    result = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise BenchFailure("%s: exit %d: %s" % (" ".join(argv), result.returncode,
                                                result.stderr.strip()))
    return result.stdout


# ---- One program, measured --------------------------------------------------

class Measured:
    def __init__(self, seconds, peak_kib, status, out, err):
        self.seconds = seconds
        self.peak_kib = peak_kib
        self.status = status
        self.out = out
        self.err = err


def measure(spawn, argv, cwd, scratch):
    """argv as a new process in cwd, started by spawn_measured, standard input
    empty and its output in files: the wall time from its start to its end,
    its peak memory, its exit status and its output."""
    out_path = os.path.join(scratch, "out")
    err_path = os.path.join(scratch, "err")
    os.sync()
    result = subprocess.run([spawn, out_path, err_path] + argv, cwd=cwd,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True)
    fields = result.stdout.split()
    if result.returncode != 0 or len(fields) != 3:
        raise BenchFailure("%s cannot be started: %s" % (argv[0], result.stderr.strip()))
    with open(out_path, errors="replace") as text:
        output = text.read()
    with open(err_path, errors="replace") as text:
        errors = text.read()
    return Measured(float(fields[0]), int(fields[1]), int(fields[2]), output, errors)


# ---- What each program must have done ---------------------------------------

def expect(condition, what):
    if not condition:
        raise BenchFailure(what)


def expect_exit(name, measured, wanted=0):
    expect(measured.status == wanted, "%s: exit %d, not %d: %s" % (
        name, measured.status, wanted, (measured.err or measured.out).strip()[-2000:]))


def check_added(name, installation, measured):
    """A run (the floor's or zovek's) added and skipped what the list says,
    and left its records, journal lines and base files."""
    expect_exit(name, measured)
    summary = " - Areas added: %d, skipped: %d\n" % (installation.added, installation.skipped)
    expect(summary in measured.out, "%s: no %r in its output:\n%s" % (
        name, summary.strip(), measured.out[-2000:]))
    size = os.path.getsize(installation.areas_file)
    expect(size == len(installation.areas_before) + RECORD_SIZE * installation.added,
           "%s: MAREAS.DAT has %d bytes" % (name, size))
    with open(installation.journal, "rb") as journal:
        text = journal.read()
    kinds = [line.split(b"\t", 1)[0] for line in text.split(b"\n") if line]
    counts = {kind: kinds.count(kind) for kind in (b"run", b"area", b"skip", b"end")}
    expect(counts == {b"run": 1, b"area": installation.added, b"skip": installation.skipped,
                      b"end": 1} and len(kinds) == sum(counts.values()),
           "%s: the journal has %r" % (name, counts))
    files = len(os.listdir(installation.base_directory)) - len(installation.bases_before)
    expect(files == installation.files_per_base * installation.added,
           "%s: %d base files" % (name, files))


def written(installation):
    """What a run wrote, less what differs from run to run: its records
    without their creation times, its journal lines without the run's id and
    time and the checks over them, its base files without JAM's creation
    time."""
    with open(installation.areas_file, "rb") as areas:
        areas.seek(len(installation.areas_before))
        records = bytearray(areas.read())
    for at in range(0, len(records), RECORD_SIZE):
        start = at + RECORD_CREATION_TIME.start
        records[start:at + RECORD_CREATION_TIME.stop] = bytes(4)
    with open(installation.journal, "rb") as journal:
        lines = journal.read()
    lines = re.sub(rb"\t(id|run|started|crc)=[^\t\n]*", rb"\t\1=", lines)
    lines = re.sub(rb"\.JHR:1024:[0-9a-f]{16}", b".JHR:1024:", lines)
    bases = hashlib.sha256()
    for name in sorted(os.listdir(installation.base_directory)):
        with open(os.path.join(installation.base_directory, name), "rb") as base:
            content = bytearray(base.read())
        if name.upper().endswith(".JHR"):
            content[JAM_CREATION_TIME] = bytes(4)
        bases.update(name.encode() + b"\0" + hashlib.sha256(content).digest())
    return {"MAREAS.DAT": hashlib.sha256(records).hexdigest(),
            "ZOVEK.LOG": hashlib.sha256(lines).hexdigest(),
            "base files": bases.hexdigest()}


def check_preview(installation, measured):
    expect_exit("preview", measured)
    totals = "%d to add, %d to skip, 0 comment lines" % (installation.added, installation.skipped)
    expect(totals in measured.out, "preview: no %r in its output" % totals)


def check_names(installation, measured):
    expect_exit("names", measured)
    proposals = sum(1 for line in measured.out.splitlines() if " = " in line)
    expect(proposals == installation.skipped, "names: %d proposals for %d colliding echoes" % (
        proposals, installation.skipped))


def check_export(installation, measured):
    expect_exit("export", measured)
    lines = sum(1 for line in measured.out.splitlines() if line.startswith("EchoArea "))
    expect(lines == installation.added, "export: %d EchoArea lines, not %d" % (
        lines, installation.added))


def check_undo(installation, measured):
    expect_exit("undo", measured)
    with open(installation.areas_file, "rb") as areas:
        expect(areas.read() == installation.areas_before,
               "undo: MAREAS.DAT is not as it was before the run")
    expect(sorted(os.listdir(installation.base_directory)) == installation.bases_before,
           "undo: the base directory is not as it was before the run")
    with open(installation.journal, "rb") as journal:
        last = journal.read().rstrip(b"\n").rsplit(b"\n", 1)[-1]
    expect(last.startswith(b"undone\t"), "undo: the journal's last line is %r" % last[:80])


# ---- The cases --------------------------------------------------------------

class Programs:
    def __init__(self, build):
        self.zovek = os.path.join(build, "run", "zovek")
        self.zovekcfg = os.path.join(build, "tools", "zovekcfg")
        self.floor = os.path.join(build, "bench", "zovek_floor")
        self.spawn = os.path.join(build, "bench", "spawn_measured")
        for program in (self.zovek, self.zovekcfg, self.floor, self.spawn):
            if not os.access(program, os.X_OK):
                sys.exit("process_bench: %s is missing: build the release preset first "
                         "(cmake --build --preset default)" % program)


def optimised_build(build):
    """The build's type, and whether it is one the figures mean anything in."""
    cache = os.path.join(build, "CMakeCache.txt")
    values = {}
    with open(cache) as lines:
        for line in lines:
            match = re.match(r"^(CMAKE_BUILD_TYPE|ZOVEK_SANITIZE):[A-Z]+=(.*)$", line.strip())
            if match:
                values[match.group(1)] = match.group(2)
    build_type = values.get("CMAKE_BUILD_TYPE", "")
    sanitized = values.get("ZOVEK_SANITIZE", "OFF").upper() in ("ON", "1", "TRUE", "YES")
    return build_type, build_type in ("Release", "RelWithDebInfo") and not sanitized


def run_case(programs, parent, title, kind, bases, echoes, rounds, log):
    installation = Installation(programs, parent, bases, kind, echoes)
    home = installation.home
    scratch = installation.root
    argv = {
        "floor": [programs.floor, ECHOLIST],
        "preview": [programs.zovekcfg, "preview", ECHOLIST],
        "names": [programs.zovekcfg, "names", ECHOLIST],
        "run": [programs.zovek, ECHOLIST],
        "export": [programs.zovekcfg, "export", "--tosser", "fidoconfig", "--aka", AKA],
        "undo": [programs.zovekcfg, "undo"],
    }
    results = {name: [] for name in PROGRAMS if name != "export" or installation.files_per_base}
    try:
        baseline = run_baseline(programs, installation)
        for round_number in range(rounds):
            installation.restore()
            floor = measure(programs.spawn, argv["floor"], home, scratch)
            check_added("zovek_floor", installation, floor)
            floor_wrote = written(installation) if round_number == 0 else None
            installation.restore()
            preview = measure(programs.spawn, argv["preview"], home, scratch)
            check_preview(installation, preview)
            names = measure(programs.spawn, argv["names"], home, scratch)
            check_names(installation, names)
            run = measure(programs.spawn, argv["run"], home, scratch)
            check_added("zovek", installation, run)
            if floor_wrote is not None:
                run_wrote = written(installation)
                for what, digest in floor_wrote.items():
                    expect(run_wrote[what] == digest,
                           "the floor's %s is not the run's: the floor does other work" % what)
            measured = {"floor": floor, "preview": preview, "names": names, "run": run}
            if installation.files_per_base:
                measured["export"] = measure(programs.spawn, argv["export"], home, scratch)
                check_export(installation, measured["export"])
            measured["undo"] = measure(programs.spawn, argv["undo"], home, scratch)
            check_undo(installation, measured["undo"])
            for name, figures in measured.items():
                results[name].append({"seconds": figures.seconds, "peak_kib": figures.peak_kib})
            log("  %s, %d echoes, round %d: floor %.3f s, run %.3f s (%.2fx)" % (
                title, echoes, round_number + 1, floor.seconds, run.seconds,
                run.seconds / floor.seconds))
    finally:
        installation.remove()
    return {"title": title, "kind": kind, "bases": bases, "echoes": echoes,
            "added": installation.added, "skipped": installation.skipped,
            "run_baseline_kib": baseline, "rounds": results}


def run_baseline(programs, installation):
    """The run's peak over a list of one new echo, in the same installation:
    what the bytes per echo are counted from."""
    single = "ONE.NA"
    with open(os.path.join(installation.home, single), "w") as out:
        out.write("BASELINE   The one echo of the baseline run\n")
    measured = measure(programs.spawn, [programs.zovek, single], installation.home,
                       installation.root)
    expect_exit("zovek (baseline)", measured)
    expect(" - Areas added: 1, skipped: 0\n" in measured.out, "zovek (baseline): no area added")
    os.unlink(os.path.join(installation.home, single))
    installation.restore()
    return measured.peak_kib


# ---- The table --------------------------------------------------------------

def run_target(case):
    if case["bases"] != "none":
        return 1.2
    return 2.0 if case["echoes"] <= 10000 else 1.5


def companion_target(case, name):
    """The target of a companion: ('time', ratio to the run) or ('memory', MB)."""
    if name == "preview":
        return ("time", 1.2)
    if name == "names" and case["kind"] == "colliding" and case["echoes"] >= 1000000:
        return ("memory", 100.0)
    if name == "undo" and case["bases"] == "jam" and case["echoes"] >= 100000:
        return ("time", 2.0)
    return None


def ratios(case, name, against):
    return [mine["seconds"] / theirs["seconds"]
            for mine, theirs in zip(case["rounds"][name], case["rounds"][against])]


def median_seconds(case, name):
    return statistics.median(r["seconds"] for r in case["rounds"][name])


def peak_mb(case, name):
    return max(r["peak_kib"] for r in case["rounds"][name]) / 1024.0


def verdict(value, limit):
    return "%s %.1f: %s" % ("≤", limit, "met" if value <= limit else "**not met**")


def spread(values):
    return "%.2f (%.2f–%.2f)" % (statistics.median(values), min(values), max(values))


def case_key(case):
    return (case["kind"], case["bases"], case["echoes"])


def earlier(before, case, name, against):
    """The median ratio and the peak of name in the same case of an earlier
    run's data, as table cells; empty where it has none."""
    old = before.get(case_key(case))
    if old is None or name not in old["rounds"] or against not in old["rounds"]:
        return "", ""
    return ("%.2f" % statistics.median(ratios(old, name, against)),
            "%.1f" % peak_mb(old, name))


def table(cases, context, before=None):
    out = []
    compare = before is not None
    before = before or {}
    out.append("# Whole programs against the floor and the run")
    out.append("")
    for key, value in context.items():
        out.append("- %s: %s" % (key, value))
    out.append("")
    out.append("Medians of the rounds; ratios are the median of each round's own ratio, "
               "with the lowest and highest round in brackets (the noise). Peaks are "
               "ru_maxrss, the highest of the rounds; the run's bytes per echo are its peak less "
               "its peak over a list of one echo, divided by the echoes.")
    out.append("")
    out.append("## The run against the floor")
    out.append("")
    extra_head = " before ÷ | before MB |" if compare else ""
    extra_rule = "---:|---:|" if compare else ""
    out.append("| list | bases | echoes | added | floor s | run s | run ÷ floor | target "
               "| run µs/echo | floor MB | run MB | run B/echo |" + extra_head)
    out.append("|---|---|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|" + extra_rule)
    for case in cases:
        run_ratios = ratios(case, "run", "floor")
        run_peak = peak_mb(case, "run")
        per_echo = (run_peak - case["run_baseline_kib"] / 1024.0) * 1024 * 1024 / case["echoes"]
        row = "| %s | %s | %d | %d | %.3f | %.3f | %s | %s | %.2f | %.1f | %.1f | %.0f |" % (
            case["kind"], case["bases"], case["echoes"], case["added"],
            median_seconds(case, "floor"), median_seconds(case, "run"), spread(run_ratios),
            verdict(statistics.median(run_ratios), run_target(case)),
            median_seconds(case, "run") * 1e6 / case["echoes"], peak_mb(case, "floor"),
            run_peak, per_echo)
        if compare:
            row += " %s | %s |" % earlier(before, case, "run", "floor")
        out.append(row)
    out.append("")
    out.append("## The companions against the run of the same list")
    out.append("")
    out.append("| list | bases | echoes | program | s | ÷ run | peak MB | target |" + extra_head)
    out.append("|---|---|---:|---|---:|---:|---:|---|" + extra_rule)
    for case in cases:
        for name in (name for name in COMPANIONS if name in case["rounds"]):
            these = ratios(case, name, "run")
            target = companion_target(case, name)
            shown = ""
            if target is not None and target[0] == "time":
                shown = "time " + verdict(statistics.median(these), target[1])
            elif target is not None:
                shown = "MB " + verdict(peak_mb(case, name), target[1])
            row = "| %s | %s | %d | %s | %.3f | %s | %.1f | %s |" % (
                case["kind"], case["bases"], case["echoes"], name, median_seconds(case, name),
                spread(these), peak_mb(case, name), shown)
            if compare:
                row += " %s | %s |" % earlier(before, case, name, "run")
            out.append(row)
    out.append("")
    growth = {}
    for case in cases:
        if case["bases"] == "none":
            growth.setdefault(case["kind"], []).append(
                (case["echoes"], median_seconds(case, "run") * 1e6 / case["echoes"],
                 median_seconds(case, "floor") * 1e6 / case["echoes"]))
    if growth:
        out.append("## Growth (µs per echo, run / floor)")
        out.append("")
        for kind, points in growth.items():
            out.append("- %s: %s" % (kind, ", ".join(
                "%d: %.2f / %.2f" % point for point in points)))
        out.append("")
    return "\n".join(out)


def machine_context(build, build_type, rounds, started, finished, load_before, load_after):
    commit = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    dirty = subprocess.run(["git", "-C", SOURCE, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    return {
        "commit": commit + (" (with changes)" if dirty else ""),
        "build": "%s (%s)" % (build, build_type),
        "date": started.strftime("%Y-%m-%d %H:%M UTC"),
        "machine": "%d cores, load %.1f at the start and %.1f at the end" % (
            os.cpu_count() or 0, load_before, load_after),
        "rounds": str(rounds),
        "took": "%.0f s" % (finished - started).total_seconds(),
    }


def sizes_argument(text):
    return [int(item) for item in text.split(",") if item]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "default"))
    parser.add_argument("--quick", action="store_true",
                        help="CI's short set: 10,000 echoes, %d rounds" % QUICK_ROUNDS)
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--sizes", type=sizes_argument, help="echoes, without bases")
    parser.add_argument("--base-sizes", type=sizes_argument, help="echoes, with bases")
    parser.add_argument("--markdown", help="also write the table to this file")
    parser.add_argument("--data", help="write every round's figures to this JSON file")
    parser.add_argument("--before", help="an earlier --data file (bench/BEFORE.json): its "
                        "ratios and peaks beside these")
    parser.add_argument("--dir", default=None, help="where the installations are made")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    build_type, optimised = optimised_build(build)
    if not optimised:
        sys.exit("process_bench: %s is a %s build: the figures need the release build "
                 "(cmake --preset default)" % (build, build_type or "untyped"))
    programs = Programs(build)
    before = None
    if args.before:
        with open(args.before) as data:
            before = {case_key(case): case for case in json.load(data)["cases"]}
    rounds = args.rounds or (QUICK_ROUNDS if args.quick else ROUNDS)
    sizes = args.sizes if args.sizes is not None else (QUICK_SIZES if args.quick else SIZES)
    base_sizes = args.base_sizes if args.base_sizes is not None else (
        QUICK_SIZES if args.quick else BASE_SIZES)
    plan = [("new echoes", "new", "none", n) for n in sizes]
    plan += [("half colliding", "colliding", "none", n) for n in sizes]
    plan += [("JAM bases", "new", "jam", n) for n in base_sizes]
    plan += [("Squish bases", "new", "squish", n) for n in base_sizes]

    def log(line):
        print(line, file=sys.stderr, flush=True)

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = os.getloadavg()[0]
    cases = []
    try:
        for title, kind, bases, echoes in plan:
            log("process_bench: %s, %d echoes, %d rounds" % (title, echoes, rounds))
            cases.append(run_case(programs, args.dir, title, kind, bases, echoes, rounds, log))
    except BenchFailure as failure:
        print("process_bench: FAILED: %s" % failure, file=sys.stderr)
        return 1
    finished = datetime.datetime.now(datetime.timezone.utc)
    context = machine_context(build, build_type, rounds, started, finished, load_before,
                              os.getloadavg()[0])
    text = table(cases, context, before)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(text + "\n")
    if args.data:
        with open(args.data, "w") as out:
            json.dump({"context": context, "cases": cases}, out, indent=1)
            out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
