"""The harness that bench-convert and bench-image share.

A benchmark is a source file (a DAT, or the BIN of an image), two reference
commands (cp of the source, dd bs=256k of the source into a fresh file) and
any number of conversions, each just a command line with a format. Every
round times each command once with the page cache hot (the source read just
before) and once cold (the source's pages dropped with
posix_fadvise(POSIX_FADV_DONTNEED), which needs no privileges). Outputs are
deleted, and the dirty pages of earlier commands written back, outside the
timed part, so every command writes fresh files into a quiet page cache.
The order of the commands turns from round to round. Ratios are taken
within a round (command / dd, command / cp of the same round and cache
state) and their median and spread over the rounds are printed.

A conversion that fails on its untimed first run (a front end that does not
take this source yet) is left out and said so; the outputs of the
conversions of one format must be the same bytes, whatever their names. A
command of format "none" (a check) writes nothing.
"""
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
MODES = ("hot", "cold")


def build(build_dir, targets):
    """Configures build_dir when needed and builds the targets."""
    if not os.path.exists(os.path.join(build_dir, "build.ninja")) and not os.path.exists(
        os.path.join(build_dir, "Makefile")
    ):
        subprocess.run(
            ["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
            check=True,
            stdout=subprocess.DEVNULL,
        )
    subprocess.run(["cmake", "--build", build_dir, "--target"] + targets, check=True, stdout=subprocess.DEVNULL)


class Entry:
    """One command of the benchmark: a name, a command line, and the format
    of what it writes ("copy" for the references)."""

    def __init__(self, name, command, fmt):
        self.name = name
        self.command = command
        self.fmt = fmt
        self.times = {mode: [] for mode in MODES}
        self.cpu = {mode: [] for mode in MODES}
        self.rss = 0


def run(command, rss_file):
    """Exit code, wall and CPU (user + system) time in seconds, peak resident
    size in KiB and standard error of one process.

    The peak comes from /usr/bin/time when it is there: a child forked from
    this interpreter would inherit its resident size in ru_maxrss. Every
    command, cp included, runs the same way, so the times compare."""
    wrapped = [TIME, "-f", "%M", "-o", rss_file] + command if TIME else command
    start = time.perf_counter()
    child = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    peak = usage.ru_maxrss
    if TIME and code == 0:
        with open(rss_file) as f:
            peak = int(f.read().split()[-1])
    # /usr/bin/time waits for the command: its usage holds the command's.
    return code, elapsed, usage.ru_utime + usage.ru_stime, peak, err


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def drop(path):
    """Drops the file's pages from the page cache (written back first, since
    dirty pages stay)."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def clean(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) or os.path.islink(path):
            os.unlink(path)
        elif os.path.isdir(path):
            # A disc's own folder of outputs.
            shutil.rmtree(path)
    # What earlier commands left to write back is written now, outside the
    # timed part, so that it does not land in the next command's time.
    os.sync()


def outputs_by_extension(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        digest = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        found[os.path.splitext(name)[1]] = (os.path.getsize(path), digest.hexdigest())
    return found


def probe(entries, out, work):
    """Runs every conversion once, untimed; leaves out those that fail or
    write nothing, and checks that conversions of one format agree."""
    kept, reference = [], {}
    for entry in entries:
        clean(out)
        code, _, _, _, err = run(entry.command, os.path.join(work, "rss"))
        found = outputs_by_extension(out)
        if code != 0 or (entry.fmt not in ("copy", "none") and not found):
            reason = err.strip().splitlines()[-1] if err.strip() else f"exit {code}, nothing written"
            print(f"  left out: {entry.name}: {reason}")
            if entry.fmt == "copy":
                sys.exit(f"bench: the reference {entry.name} failed")
            continue
        if entry.fmt not in ("copy", "none"):
            if entry.fmt in reference and reference[entry.fmt][1] != found:
                sys.exit(f"bench: {entry.name} writes other bytes than {reference[entry.fmt][0]}")
            reference.setdefault(entry.fmt, (entry.name, found))
        kept.append(entry)
    clean(out)
    return kept


def measure(entries, source, out, work, rounds, modes):
    for r in range(rounds):
        shift = r % len(entries)
        order = entries[shift:] + entries[:shift]
        for mode in modes:
            for entry in order:
                clean(out)
                # One source, or the several of a run.
                for each in source if isinstance(source, list) else [source]:
                    if mode == "hot":
                        warm(each)
                    else:
                        drop(each)
                code, elapsed, cpu, peak, err = run(entry.command, os.path.join(work, "rss"))
                if code != 0:
                    sys.exit(f"bench: {' '.join(entry.command)} failed ({code}): {err.strip()}")
                entry.times[mode].append(elapsed)
                entry.cpu[mode].append(cpu)
                entry.rss = max(entry.rss, peak)
    clean(out)


def ratio_text(times, reference):
    ratios = [t / c for t, c in zip(times, reference)]
    return f"{statistics.median(ratios):5.2f} ({min(ratios):.2f}-{max(ratios):.2f})"


def report(title, entries, rounds, modes):
    cp = next(e for e in entries if e.name == "cp")
    dd = next(e for e in entries if e.name == "dd 256k")
    print(f"{title}, {rounds} rounds: median wall time; ratios are medians of the per-round")
    print("ratios (lowest-highest); cold = the source's pages dropped before each command;")
    print("cpu / dd: the same for the CPU time (user + system) of the process, hot")
    header = f"  {'':<12}"
    for mode in modes:
        header += f" | {mode + ' s':>7} {'/ dd':>16} {'/ cp':>16}"
    print(header + f" | {'cpu / dd':>16} | peak RSS")
    for entry in entries:
        line = f"  {entry.name:<12}"
        for mode in modes:
            line += f" | {statistics.median(entry.times[mode]):7.3f}"
            line += f" {ratio_text(entry.times[mode], dd.times[mode]):>16}"
            line += f" {ratio_text(entry.times[mode], cp.times[mode]):>16}"
        line += f" | {ratio_text(entry.cpu[modes[0]], dd.cpu[modes[0]]):>16}"
        print(line + f" | {entry.rss / 1024:5.1f} MiB")


def bench(title, source, conversions, out, work, rounds, modes=MODES):
    """Times cp and dd of source and the conversions ((name, command, format)
    tuples, all writing into out) and prints the table."""
    if rounds < 5:
        sys.exit("bench: at least 5 rounds")
    os.makedirs(out, exist_ok=True)
    entries = [
        Entry("cp", ["cp", source, os.path.join(out, "copy")], "copy"),
        # A copy through a user buffer, read then write, where cp copies
        # inside the kernel (copy_file_range): the pace of any walk that
        # must look at the bytes without mapping them.
        Entry("dd 256k", ["dd", "if=" + source, "of=" + os.path.join(out, "copy"), "bs=256k", "status=none"], "copy"),
    ] + [Entry(name, command, fmt) for name, command, fmt in conversions]
    entries = probe(entries, out, work)
    measure(entries, source, out, work, rounds, modes)
    report(title, entries, rounds, modes)


def scratch(work_arg, prefix):
    """The folder for the source and outputs, and whether to remove it."""
    if work_arg:
        os.makedirs(work_arg, exist_ok=True)
        return work_arg, False
    import tempfile

    return tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("TMPDIR", "/tmp")), True


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)
