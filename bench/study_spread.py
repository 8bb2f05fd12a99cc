#!/usr/bin/env python3
"""Rocks per second of the catchment grid (examples/studies/catchment_grid.toml: 45 generated cuts, 1/2/3 ft spheres
in equal shares and a uniform 0.5-3 ft/s push per rock, every rock its own simulation), measured side by side
with the same study with one push and one size (each run one simulation of its rocks), and with the loop a
script had to write without the study: one rocksim.run per rock, with its own size and push. Each is measured
ROUNDS times, alternately; the best of each and the ratios are printed (the aims: the grid at least 0.8 of the
fixed study, and at least 20 times the loop). A figure of this machine at this moment, not a test.

    bench/study_spread.py [path/to/build] [ROUNDS] [JOBS] [ROCKS]

ROCKS (default 2000) replaces the example's rocks per run in both studies, so that each takes long enough to
measure; the Python loop runs 40 rocks on each of the 45 slopes.
"""
import os
import random
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(here, "..", "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
jobs = sys.argv[3] if len(sys.argv) > 3 else "1"
rocks = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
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
for name, text in (("grid.toml", grid), ("fixed.toml", fixed)):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)


def timed(name, r):
    db = os.path.join(work, f"{name}-{r}.sqlite")
    t0 = time.perf_counter()
    subprocess.run([study, "run", os.path.join(work, name + ".toml"), "--db", db, "--jobs", jobs, "--quiet"],
                   check=True)
    seconds = time.perf_counter() - t0
    rocks = sqlite3.connect(db).execute("SELECT count(*) FROM stops").fetchone()[0]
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
grids, fixeds, loops = [], [], []
for r in range(1, rounds + 1):
    g, gdb = timed("grid", r)
    f, _ = timed("fixed", r)
    p = python_loop(gdb, 40)
    grids.append(g)
    fixeds.append(f)
    loops.append(p)
    print(f"round {r}: grid {g:,.0f} rocks/s   fixed {f:,.0f} rocks/s   python loop {p:,.0f} rocks/s")
g, f, p = max(grids), max(fixeds), max(loops)
print(f"best: grid {g:,.0f}, fixed {f:,.0f}, python loop {p:,.0f} rocks/s")
print(f"grid / fixed = {g / f:.2f} (aim: at least 0.8); grid / python loop = {g / p:.1f} (aim: at least 20)")
print(f"load average after: {os.getloadavg()[0]:.2f}")
