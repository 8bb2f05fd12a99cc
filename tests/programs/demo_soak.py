#!/usr/bin/env python3
"""Soak of rocksim_auto in the headless runner: cycle after cycle over DEMO.DAT, with constant memory.

    demo_soak.py ROCKSIM_AUTO [CYCLES]

Runs the demonstration from its set-up screen for at least CYCLES cycles (300 unless given), sampling its
resident memory every 10 ms, and compares the highest sample of the second tenth of the run with the
highest of the last tenth: a cycle that keeps anything it allocated shows as memory growing with the
cycles (one leaked cycle state, about a kilobyte, grows it by some 300 kB over 300 cycles). The first tenth
is left out: the program is still reaching its working size there. Checks as well that the program was
still cycling when the script ran out and that the rock sizes kept to their sequence throughout."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO_DAT = os.path.join(HERE, "..", "..", "examples", "DEMO.DAT")
SIZES = [".5", "1", "1.5", "2", "3", "4", "5", "6"]
# A cycle pauses at most eight times (slope table, end of run, six result pages).
TURNS_PER_CYCLE = 8
# Allowed growth from the first fifth of the run to the last tenth.
TOLERANCE_KB = 128


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    exe = os.path.abspath(sys.argv[1])
    cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    failures = []

    work = tempfile.mkdtemp(prefix="rocksim-soak-")
    try:
        shutil.copy(DEMO_DAT, os.path.join(work, "DEMO.DAT"))
        snaps = os.path.join(work, "snaps")
        os.makedirs(snaps)
        script = os.path.join(work, "script.txt")
        # The title's five seconds, EGA/VGA, then only pauses, as many as the longest cycles take.
        with open(script, "w") as f:
            f.write("{wait}\n3\n{wait %d}\n" % (cycles * TURNS_PER_CYCLE))
        start = time.monotonic()
        p = subprocess.Popen([exe, "--headless", script, "--snapshots", snaps], cwd=work,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        samples = []
        while p.poll() is None:
            kb = rss_kb(p.pid)
            if kb is not None:
                samples.append(kb)
            time.sleep(0.005)
        seconds = time.monotonic() - start
        stderr = p.stderr.read().decode("utf-8", "replace").strip()
        sizes = []
        # Snapshots in the order written (past 9999 their numbers have five digits).
        for name in sorted((n for n in os.listdir(snaps) if n.endswith(".txt")), key=lambda n: int(n[:-4])):
            with open(os.path.join(snaps, name), encoding="utf-8") as f:
                f.readline()
                m = re.search(r"SPHERICAL ROCK +(\S+) FT\. DIAMETER", f.readline())
            if m:
                sizes.append(m.group(1))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{len(sizes)} cycles in {seconds:.1f} s, exit status {p.returncode}, {len(samples)} RSS samples")
    if p.returncode != 3:
        failures.append(f"the program ended with status {p.returncode} before its script ran out: {stderr}")
    if len(sizes) < cycles:
        failures.append(f"{len(sizes)} cycles, expected at least {cycles}")
    expected = [SIZES[i % len(SIZES)] for i in range(len(sizes))]
    if sizes != expected:
        first = next(i for i, (a, b) in enumerate(zip(sizes, expected)) if a != b)
        failures.append(f"cycle {first + 1} rolled {sizes[first]} ft, expected {expected[first]}")

    with open(exe, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    if sanitized:
        # The address checker's allocator holds freed memory back and grows its own records: resident memory
        # says nothing there. Its leak check at the end of the run stands in for this one.
        print("built with the address checker: resident memory not compared")
    elif len(samples) < 20:
        failures.append(f"only {len(samples)} RSS samples: the run was too short to measure")
    else:
        tenth = len(samples) // 10
        by_tenth = [max(samples[i * tenth:(i + 1) * tenth]) for i in range(10)]
        print("highest RSS per tenth of the run (kB): " + " ".join(str(kb) for kb in by_tenth))
        # Resident memory dips for a moment now and then (a large block given back and taken again), and a
        # fast run has few samples in a tenth: the baseline is the highest of the first fifth, not of one
        # tenth, so that a tenth sampled wholly inside a dip does not pass for growth afterwards.
        early, late = max(by_tenth[:2]), max(samples[-tenth:])
        print(f"RSS {early} kB in the first fifth, {late} kB in the last tenth: {late - early:+d} kB")
        if late - early > TOLERANCE_KB:
            failures.append(f"RSS grew from {early} kB to {late} kB (more than {TOLERANCE_KB} kB)")

    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
