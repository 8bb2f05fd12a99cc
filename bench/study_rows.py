#!/usr/bin/env python3
"""The study rows of the speed table, measured in one sitting: wall times of the same study on 1 and on
several jobs taken in alternating turns, ROUNDS turns each; prints each time, the median with min-max of
each, and the ratios of the medians. A figure of this machine at this moment, not a test.

    bench/study_rows.py [--study BIN] [--batch BIN] [--rounds N] [--old] [ROW ...]

ROWs (all by default):
    dense    48 runs of 1000 rocks, a collector every 1 ft: --jobs 8 and 15 against 1   (aim: 8 jobs <= 0.25)
    paths    the same keeping every path (record = "all"): 8 jobs against 1         (aim: <= 0.30)
    long     3 long slopes x 16 runs x 2000 rocks, a collector every 10 ft: 8 against 1 (aim: <= 0.25)
    memory   peak resident memory of 12 runs x 8000 rocks, a collector every 1 ft, on 1, 8 and 15 jobs
             (aim: <= 150 MiB at any --jobs)
    xargs    a plain study of 192 runs on 15 jobs against xargs -P 15 of the 192 rocksim_batch --json runs
             (aim: <= 0.9 x xargs)

--old: the study program predates the record key; "paths" then keeps the paths of every rock of run 0
(trajectories = rocks), the most it could keep.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.join(here, "..", "build", "src", "apps")
ap = argparse.ArgumentParser()
ap.add_argument("--study", default=os.path.join(build, "rocksim_study"))
ap.add_argument("--batch", default=os.path.join(build, "rocksim_batch"))
ap.add_argument("--rounds", type=int, default=3)
ap.add_argument("--old", action="store_true")
ap.add_argument("rows", nargs="*", default=["dense", "paths", "long", "memory", "xargs"])
args = ap.parse_args()
study_bin, batch_bin = os.path.abspath(args.study), os.path.abspath(args.batch)

work = tempfile.mkdtemp(prefix="study-rows-")


def long_slope(name, cells, seed):
    """A long many-cell slope: steep faces and steeper ones in turn, each cell 20 to 40 ft wide, falling all the
    way, so that the rocks go far."""
    import random
    rnd = random.Random(seed)
    x, y = 0, 40 * cells
    lines = []
    for i in range(1, cells + 1):
        w = rnd.randint(20, 40)
        drop = int(w * (rnd.uniform(0.9, 1.4) if i % 2 else rnd.uniform(0.6, 0.9)))
        rough, n, t, mu = (0.5, 0.8, 0.25, 0.3) if i % 2 else (1, 0.85, 0.3, 0.35)
        lines.append(f"{i},{rough},{n},{t},{x},{y},{x + w},{max(0, y - drop)}")
        x, y = x + w, max(0, y - drop)
    analysis = x - 5
    with open(os.path.join(work, name), "w", newline="") as f:
        f.write(f"{cells},{analysis},{40 * cells + 1},{40 * cells + 6}\r\n" + "\r\n".join(lines) +
                f'\r\n"{name}"\r\n')


def toml(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def run_study(study_file, jobs, tag):
    db = os.path.join(work, f"{tag}-{jobs}.sqlite")
    if os.path.exists(db):
        os.remove(db)
    t0 = time.perf_counter()
    p = subprocess.Popen([study_bin, "run", study_file, "--db", db, "--jobs", str(jobs), "--quiet"])
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"{tag}: rocksim_study ended with status {status}")
    os.remove(db)
    return wall, usage.ru_maxrss / 1024.0  # MiB


def show(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


def compare(label, study_file, jobs_list, tag):
    times = {j: [] for j in jobs_list}
    for r in range(args.rounds):
        for j in jobs_list:
            times[j].append(run_study(study_file, j, tag)[0])
        print(f"  {label} round {r + 1}: " + "  ".join(f"--jobs {j} {times[j][-1]:.3f} s" for j in jobs_list), flush=True)
    base = statistics.median(times[jobs_list[0]])
    for j in jobs_list:
        ratios = [t / b for t, b in zip(times[j], times[jobs_list[0]])]
        print(f"{label}: --jobs {j}: {show(times[j])} s, ratio to --jobs {jobs_list[0]} "
              f"{statistics.median(times[j]) / base:.3f} (pairs {min(ratios):.2f}-{max(ratios):.2f})", flush=True)


try:
    for name in ("BENCH.DAT", "DITCH.DAT", "THREE.DAT", "DEMO.DAT"):
        shutil.copy(os.path.join(here, "..", "examples", name), work)
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; {study_bin}", flush=True)
    common = 'slopes = ["BENCH.DAT", "DITCH.DAT", "THREE.DAT", "DEMO.DAT"]\nruns = 4\n[[rock]]\nshape = "sphere"\ndiameter = [1, 2, 3]\n'
    if "dense" in args.rows:
        study_file = toml("dense.toml", 'title = "dense"\nrocks = 1000\ncollector_spacing = 1\n' + common)
        compare("dense (collector every 1 ft)", study_file, [1, 8, 15], "dense")
    if "paths" in args.rows:
        keep = 'trajectories = 1000\n' if args.old else 'record = "all"\n'
        study_file = toml("paths.toml", 'title = "paths"\nrocks = 1000\n' + keep + common)
        compare("paths (every path kept)", study_file, [1, 8], "paths")
    if "long" in args.rows:
        for k in range(3):
            long_slope(f"LONG{k}.DAT", 30 + 15 * k, k)
        study_file = toml("long.toml", 'title = "long"\nslopes = ["LONG*.DAT"]\nrocks = 2000\nruns = 16\ncollector_spacing = 10\n'
                                 '[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        compare("long slopes", study_file, [1, 8], "long")
    if "memory" in args.rows:
        study_file = toml("memory.toml", 'title = "memory"\nslopes = ["BENCH.DAT"]\nrocks = 8000\nruns = 12\ncollector_spacing = 1\n'
                                   '[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        for j in (1, 8, 15):
            peaks = [run_study(study_file, j, "memory") for _ in range(max(1, args.rounds // 2))]
            print(f"memory: --jobs {j}: peak {max(p[1] for p in peaks):.0f} MiB, wall {show([p[0] for p in peaks])} s",
                  flush=True)
    if "xargs" in args.rows:
        study_file = toml("plain.toml", 'title = "plain"\nrocks = 1000\nruns = 16\n'
                                  'slopes = ["BENCH.DAT", "DITCH.DAT", "THREE.DAT", "DEMO.DAT"]\n'
                                  '[[rock]]\nshape = "sphere"\ndiameter = [1, 2, 3]\n')
        lines = []
        for slope in ("BENCH.DAT", "DEMO.DAT", "DITCH.DAT", "THREE.DAT"):
            for d in (1, 2, 3):
                for r in range(16):
                    lines.append(f"{os.path.join(work, slope)} --diameter {d} --rocks 1000 --seed {327680 + r} --json")
        cmds = toml("xargs.txt", "\n".join(lines) + "\n")
        xs, ss = [], []
        for r in range(args.rounds):
            t0 = time.perf_counter()
            subprocess.run(f"xargs -P 15 -L 1 {batch_bin} < {cmds} > /dev/null", shell=True, check=True)
            xs.append(time.perf_counter() - t0)
            ss.append(run_study(study_file, 15, "plain")[0])
            print(f"  xargs round {r + 1}: xargs {xs[-1]:.3f} s  study {ss[-1]:.3f} s", flush=True)
        print(f"xargs: study --jobs 15 {show(ss)} s, xargs -P 15 {show(xs)} s: "
              f"{statistics.median(ss) / statistics.median(xs):.3f} x xargs", flush=True)
    print(f"load average after: {os.getloadavg()[0]:.2f}")
finally:
    shutil.rmtree(work, ignore_errors=True)
