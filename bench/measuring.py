#!/usr/bin/env python3
"""Measuring helpers shared by the compare-* scripts.

    python3 bench/measuring.py git-processes [--roots ROOT]... -- COMMAND...

runs COMMAND under strace and prints one line: how many git processes it started, for
how many repository roots (folders under the ROOTs holding a .git entry), how many per
root, and the count of each git sub-command.

Resource figures come from /usr/bin/time (GNU time, Debian package `time`) wrapped around
the command: a child forked straight from Python reports the parent's peak memory, not
its own, because the kernel carries the resident high-water mark of the address space it
had before exec (Python's, shared by vfork or copied by fork) into the child's figure. GNU
time is small, so the process it starts begins with a small high-water mark. Git processes
are counted by tracing execve with strace (Debian package `strace`).
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"


class Measured:
    """One run: wall seconds, user and system CPU seconds of the process and every child it
    waited for, the largest peak resident set among them (KiB), and standard output."""

    def __init__(self, wall, user, system, peak_kib, output):
        self.wall = wall
        self.user = user
        self.system = system
        self.cpu = user + system
        self.peak_kib = peak_kib
        self.output = output


class CommandFailed(Exception):
    pass


def measure(command, env=None, capture=False):
    if not os.access(GNU_TIME, os.X_OK):
        raise CommandFailed(f"{GNU_TIME} is missing: install the Debian package `time`")
    with tempfile.NamedTemporaryFile(mode="r", prefix="measure-") as report, \
            tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", report.name, "--"] + command,
                                 env=env, stdin=subprocess.DEVNULL, stderr=errors,
                                 stdout=out if capture else subprocess.DEVNULL)
        # wait4 rather than Popen.wait: its CPU times cover time and everything under it
        # (time itself adds well under a millisecond).
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            errors.seek(0)
            raise CommandFailed(f"{' '.join(command)} exited {child.returncode}:\n"
                                f"{errors.read().decode(errors='replace')[-2000:]}")
        peak = int(report.read().split()[-1])
        out.seek(0)
        return Measured(wall, usage.ru_utime, usage.ru_stime, peak, out.read())


# Machine and peers ---------------------------------------------------------------------
#
# Every tool of one comparison runs pinned to the same CPUs (taskset), and every figure is
# printed with the machine's load before and after it was taken: on a shared machine the
# absolute times are noise, the ratios between tools run side by side are not.


def parse_cpus(text):
    """CPU numbers from a taskset-style list ("11-14,3")."""
    cpus = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.extend(range(int(first), int(last or first) + 1))
    return cpus


def usable_cpus():
    return sorted(os.sched_getaffinity(0))


def core_counts(cpus):
    """1, 2, 4, 8 as far as there are CPUs, and all of them."""
    counts = [n for n in (1, 2, 4, 8) if n < len(cpus)]
    return counts + [len(cpus)]


def pinned(command, cpus):
    return ["taskset", "-c", ",".join(str(c) for c in cpus)] + list(command)


def load():
    """The 1-, 5- and 15-minute load averages, as /proc/loadavg says them."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def peers(paths):
    """The peer tools' commands over `paths`, each reporting the disk usage (allocated
    blocks, hard-linked files once) as du does. gdu and ncdu take one path."""
    commands = {"du -s": ["du", "-s"] + list(paths)}
    if len(paths) == 1:
        commands["gdu -s -p"] = ["gdu", "-n", "-s", "-p", "--no-prefix", paths[0]]
        commands["ncdu"] = ["ncdu", "-x", "-o", "/dev/null", paths[0]]
    return commands


def du_bytes(path):
    """`du -s --block-size=1`: the allocated bytes of everything under `path`, folders'
    own blocks included, each hard-linked file once: the totals every tool is checked
    against."""
    out = subprocess.run(["du", "-s", "--block-size=1", path], check=True,
                         capture_output=True, text=True).stdout
    return int(out.split()[0])


def gdu_bytes(path):
    """gdu's total disk usage of `path` (allocated, not apparent, sizes)."""
    out = subprocess.run(["gdu", "-n", "-s", "-p", "--no-prefix", path], check=True,
                         capture_output=True, text=True).stdout
    return int(float(out.split()[0]))


def ncdu_bytes(path):
    """ncdu's disk usage of `path` (its "dsize": allocated, not apparent), read from its
    export, each hard-linked file once as its own total does."""
    import json
    with tempfile.NamedTemporaryFile(mode="r", prefix="ncdu-") as export:
        subprocess.run(["ncdu", "-x", "-o", export.name, path], check=True,
                       capture_output=True)
        tree = json.load(export)[3]
    seen, total = set(), 0
    stack = [tree]
    while stack:
        node = stack.pop()
        entries = node if isinstance(node, list) else [node]
        for i, entry in enumerate(entries):
            if isinstance(entry, list):
                stack.append(entry)
                continue
            if entry.get("hlnkc"):
                if entry.get("ino") in seen:
                    continue
                seen.add(entry.get("ino"))
            total += entry.get("dsize", 0)
    return total


def check_totals(path, ours):
    """One line comparing the allocated bytes `ours` and the peers' totals of `path` with
    du --block-size=1, and whether they all agree."""
    truth = du_bytes(path)
    figures = {"sorvane": ours, "gdu": gdu_bytes(path), "ncdu": ncdu_bytes(path)}
    parts = [f"{name} {value} ({'=' if value == truth else 'MISMATCH'})"
             for name, value in figures.items()]
    return figures["sorvane"] == truth, (f"totals of {path}, allocated bytes: du --block-size=1 "
                                         f"{truth}; " + ", ".join(parts))


def interleaved(commands, runs, cpus=None, env=None):
    """{name: [Measured, ...]}: run i runs every command once, starting with a different
    one each time, so drift of the machine and the order hit every command alike. With
    `cpus`, every command is pinned to them. `env` is one environment for all, or a dict
    of them by name."""
    names = list(commands)
    results = {name: [] for name in names}
    for i in range(runs):
        for k in range(len(names)):
            name = names[(i + k) % len(names)]
            command = commands[name] if cpus is None else pinned(commands[name], cpus)
            command_env = env.get(name) if isinstance(env, dict) else env
            results[name].append(measure(command, command_env))
    return results


def git_processes(command, env=None):
    """Runs command under strace; returns (git processes started, Counter of sub-commands,
    Counter of every program started, by name).

    Counts every successful execve of a path ending in /git, in the command and in every
    process under it; the program list leaves out the command itself."""
    with tempfile.NamedTemporaryFile(mode="r", prefix="execve-", errors="replace") as trace:
        traced = subprocess.run(["strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=execve",
                                 "-e", "signal=none", "-s", "256", "-o", trace.name] + command,
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, errors="replace")
        if traced.returncode != 0:
            raise CommandFailed(f"strace {' '.join(command)} exited {traced.returncode}:\n"
                                f"{traced.stderr[-2000:]}")
        return count_git_execs(trace)


QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
RESULT = re.compile(r"\)\s*=\s*(-?\d+)")


def count_git_execs(lines):
    pending = {}  # pid -> the first half of an execve line strace split in two
    count, subcommands, programs = 0, collections.Counter(), collections.Counter()
    first = True
    for line in lines:
        pid, _, rest = line.rstrip("\n").partition(" ")
        rest = rest.lstrip()
        if rest.startswith("execve(") and rest.endswith("<unfinished ...>"):
            pending[pid] = rest
            continue
        if rest.startswith("<... execve resumed>"):
            rest = pending.pop(pid, "") + rest
        if not rest.startswith("execve("):
            continue
        result = RESULT.findall(rest)
        strings = QUOTED.findall(rest)
        if not result or result[-1] != "0" or not strings:
            continue
        if not first:
            programs[os.path.basename(strings[0])] += 1
        first = False
        if not strings[0].endswith("/git"):
            continue
        count += 1
        subcommands[git_subcommand(strings[2:])] += 1
    return count, subcommands, programs


def git_subcommand(arguments):
    """The first argument that is neither an option nor the value of -c or -C."""
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in ("-c", "-C"):
            skip = True
        elif not argument.startswith("-"):
            return argument
    return "(none)"


def repository_roots(roots):
    """Folders under the roots that hold a .git entry (a folder, or a worktree's file)."""
    listed = subprocess.run(["find"] + list(roots) + ["-name", ".git", "-prune", "-print"],
                            check=True, capture_output=True, text=True).stdout
    return len(listed.splitlines())


def describe_programs(programs):
    """One line: "3 other processes (bash 1, id 1, xcrun 1)", or "no other process"."""
    total = sum(programs.values())
    if not total:
        return "no other process"
    parts = ", ".join(f"{name} {n}" for name, n in programs.most_common())
    return f"{total} processes in all ({parts})"


def describe_git(count, subcommands, roots=None):
    """One line: "412 git processes for 380 repository roots, 1.08 per root (log 380, ...)"."""
    text = f"{count} git processes"
    if roots is not None:
        text += f" for {roots} repository roots, " + (f"{count / roots:.2f} per root"
                                                       if roots else "none to divide by")
    parts = ", ".join(f"{name} {n}" for name, n in subcommands.most_common())
    return text + (f" ({parts})" if parts else "")


def main(argv):
    if not argv or argv[0] != "git-processes":
        print("usage:" + __doc__.splitlines()[2], file=sys.stderr)
        return 2
    argv, roots = argv[1:], []
    while len(argv) >= 2 and argv[0] == "--roots":
        roots.append(argv[1])
        argv = argv[2:]
    if len(argv) < 2 or argv[0] != "--":
        print("usage:" + __doc__.splitlines()[2], file=sys.stderr)
        return 2
    count, subcommands, programs = git_processes(argv[1:])
    print(describe_git(count, subcommands, repository_roots(roots) if roots else None) + "; "
          + describe_programs(programs))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except CommandFailed as error:
        sys.exit(f"measuring: {error}")
