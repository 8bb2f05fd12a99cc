#!/usr/bin/env python3
"""Rocks per second of the catchment grid (examples/studies/catchment_grid.toml: 45 generated cuts, 1/2/3 ft spheres
in equal shares and a uniform 0.5-3 ft/s push per rock, every rock its own simulation), measured side by side
with the same study with one push and one size (each run one simulation of its rocks), and with the loop a
script had to write without the study: one rocksim.run per rock, with its own size and push. Each is measured
ROUNDS times in pairs (grid and fixed back to back, each first in turn); the ratio of each pair, their median
and the medians of the rates are printed (the aims: the grid at least 0.8 of the fixed study, and at least 20
times the loop). A figure of this machine at this moment, not a test.

The fixed study's rock is the mix's middle size, 2 ft, which is also the mean diameter of 1, 2 and 3 ft in
equal shares, and its push is the mean of the uniform 0.5-3 ft/s, 1.75 ft/s. Its rocks are not the grid's
rocks: a 1 ft rock takes about 10 % less time than a 2 ft one and a 3 ft rock about 25 % more, so the mix
costs some 6 % more per rock than 2 ft rocks alone, whatever the study layer does.

    bench/study_spread.py [path/to/build] [ROUNDS] [JOBS] [ROCKS] [LOOP_JOBS]

ROCKS (default 2000) replaces the example's rocks per run in both studies, so that each takes long enough to
measure; the Python loop runs 40 rocks on each of the 45 slopes. The loop is set against the grid run as a
study is run, on LOOP_JOBS (default 8) jobs, twice: keeping every crossing (the default record level, whose
rate the one thread writing the database bounds) and keeping the summaries only (record = "summary"), which
is what the loop itself keeps.
"""
import os
import random
import re
import statistics
import sqlite3
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(here, "..", "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
jobs = sys.argv[3] if len(sys.argv) > 3 else "1"
rocks = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
loop_jobs = sys.argv[5] if len(sys.argv) > 5 else "8"
study = os.path.join(build, "src", "apps", "rocksim_study")
sys.path.insert(0, os.path.join(build, "python"))
import rocksim  # noqa: E402

with open(os.path.join(here, "..", "examples", "studies", "catchment_grid.toml")) as f:
    grid = f.read()
grid = re.sub(r"^rocks = \d+$", f"rocks = {rocks}", grid, flags=re.M)
# The same study with one push (the mean of the grid's) and one size (the middle one), drawn for no rock.
fixed = re.sub(r"^sample = .*\n", "", grid, flags=re.M)
fixed = re.sub(r"^start_velocity = .*$", "start_velocity = [1.75, 0]", fixed, flags=re.M)
fixed = re.sub(r"^diameter = .*$", "diameter = 2", fixed, flags=re.M)

work = tempfile.mkdtemp(prefix="spread-bench-")
summary = re.sub(r"^(seed = .*)$", r'\1\nrecord = "summary"', grid, flags=re.M)
for name, text in (("grid.toml", grid), ("fixed.toml", fixed), ("summary.toml", summary)):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def timed(name, r, on=None):
    db = os.path.join(work, f"{name}-{r}.sqlite")
    t0 = time.perf_counter()
    subprocess.run([study, "run", os.path.join(work, name + ".toml"), "--db", db, "--jobs", on or jobs, "--quiet"],
                   check=True)
    seconds = time.perf_counter() - t0
    rocks = sqlite3.connect(db).execute("SELECT sum(rocks_released) FROM runs").fetchone()[0]
    return rocks / seconds, db


def python_loop(db, per_case):
    """One rocksim.run per rock, `per_case` rocks on each slope of the grid (the same mix of slopes as the
    study): the slope made once per case, each rock with its own size and push; rocks per second."""
    con = sqlite3.connect(db)
    rows = con.execute("SELECT case_id, cell, roughness_ft, tangential_coeff, normal_coeff, begin_x_ft, begin_y_ft,"
                       " end_x_ft, end_y_ft FROM cells ORDER BY case_id, cell").fetchall()
    heads = dict((c, (ax, lo, hi)) for c, ax, lo, hi in con.execute(
        "SELECT case_id, analysis_x_ft, start_y_low_ft, start_y_high_ft FROM cases"))
    gen = random.Random(1)
    n = 0
    t0 = time.perf_counter()
    for case_id in sorted(heads):
        ax, lo, hi = heads[case_id]
        cells = [r[2:] for r in rows if r[0] == case_id]
        slope = rocksim.Slope(cells, analysis_x_ft=ax, start_y_low_ft=lo, start_y_high_ft=hi, location="GRID")
        for k in range(per_case):
            rock = rocksim.Rock("sphere", diameter=gen.choice((1, 2, 3)))
            rocksim.run(slope, rock, rocks=1, seed=gen.randrange(1 << 24), start_velocity=(gen.uniform(0.5, 3), 0))
            n += 1
    return n / (time.perf_counter() - t0)


print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; --jobs {jobs}")
grids, fixeds, loops, pairs, wide, wide_summary = [], [], [], [], [], []
for r in range(1, rounds + 1):
    # The two studies of a pair run back to back, in turn first, so that a change of the machine's load
    # between pairs weighs on both alike.
    if r % 2:
        g, gdb = timed("grid", r)
        f, _ = timed("fixed", r)
    else:
        f, _ = timed("fixed", r)
        g, gdb = timed("grid", r)
    p = python_loop(gdb, 40)
    wide.append(timed("grid", f"{r}-wide", loop_jobs)[0])
    wide_summary.append(timed("summary", r, loop_jobs)[0])
    grids.append(g)
    fixeds.append(f)
    loops.append(p)
    pairs.append(g / f)
    print(f"round {r}: grid {g:,.0f} rocks/s   fixed {f:,.0f} rocks/s   grid/fixed {g / f:.2f}   "
          f"python loop {p:,.0f} rocks/s   grid on {loop_jobs} jobs {wide[-1]:,.0f} rocks/s, "
          f"summaries only {wide_summary[-1]:,.0f} rocks/s")
g, f, p = statistics.median(grids), statistics.median(fixeds), statistics.median(loops)
print(f"medians: grid {g:,.0f}, fixed {f:,.0f}, python loop {p:,.0f} rocks/s")
print(f"grid / fixed: median of the pairs {statistics.median(pairs):.2f}, lowest {min(pairs):.2f} (aim: at least 0.8)")
w, ws = statistics.median(wide), statistics.median(wide_summary)
print(f"grid on {loop_jobs} jobs / python loop = {w / p:.1f} keeping every crossing, {ws / p:.1f} keeping the "
      f"summaries (aim: at least 20); on {jobs} job(s), every crossing: {g / p:.1f}")
print(f"load average after: {os.getloadavg()[0]:.2f}")
