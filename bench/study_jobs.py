#!/usr/bin/env python3
"""Wall time of one study of 48 runs with --jobs 1 and with --jobs 8, measured in one sitting, alternately,
ROUNDS times each; prints every time, the best of each and their ratio (the aim: --jobs 8 at most a quarter
of --jobs 1). A figure of this machine at this moment, not a test.

    bench/study_jobs.py [path/to/rocksim_study] [ROUNDS] [dense]
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
study = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(here, "..", "build", "src", "apps", "rocksim_study")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3

work = tempfile.mkdtemp(prefix="study-bench-")
try:
    for name in ("BENCH.DAT", "DITCH.DAT", "THREE.DAT", "DEMO.DAT"):
        shutil.copy(os.path.join(here, "..", "examples", name), work)
    # 4 slopes x 3 rocks x 4 runs = 48 runs of 2000 rocks, measured at two fence lines besides each slope's
    # analysis position; with DENSE (a third argument "dense") also at a collector every 5 ft, which makes a
    # row for nearly every rock at every 5 ft: then the one writer of the database sets the pace.
    dense = len(sys.argv) > 3 and sys.argv[3] == "dense"
    with open(os.path.join(work, "bench.toml"), "w") as f:
        f.write('title = "48 runs"\nslopes = ["*.DAT"]\nrocks = 2000\nruns = 4\ncollectors = [60, 100]\n'
                + ('collector_spacing = 5\n' if dense else '') +
                'trajectories = 10\n[[rock]]\nshape = "sphere"\ndiameter = [1, 2, 3]\n')

    def timed(jobs, r):
        db = os.path.join(work, f"jobs{jobs}-{r}.sqlite")
        t0 = time.perf_counter()
        subprocess.run([study, "run", os.path.join(work, "bench.toml"), "--db", db, "--jobs", str(jobs), "--quiet"],
                       check=True)
        return time.perf_counter() - t0, db

    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}")
    ones, eights = [], []
    for r in range(1, rounds + 1):
        t1, db1 = timed(1, r)
        t8, db8 = timed(8, r)
        ones.append(t1)
        eights.append(t8)
        print(f"round {r}: --jobs 1 {t1:.3f} s   --jobs 8 {t8:.3f} s")
    runs = sqlite3.connect(db1).execute("SELECT count(*) FROM runs").fetchone()[0]
    rows = sum(sqlite3.connect(db1).execute(f"SELECT count(*) FROM {t}").fetchone()[0] for t in ("passes", "stops", "paths"))
    print(f"{runs} runs, {rows} rows of passes, stops and paths")

    ordered = "SELECT * FROM passes ORDER BY run_id, rock, collector_x_ft"
    same = sqlite3.connect(db1).execute(ordered).fetchall() == sqlite3.connect(db8).execute(ordered).fetchall()
    if runs != 48 or not same:
        sys.exit(f"not comparable: {runs} runs, databases {'equal' if same else 'different'}")
    b1, b8 = min(ones), min(eights)
    print(f"best: --jobs 1 {b1:.3f} s, --jobs 8 {b8:.3f} s: --jobs 8 takes {b8 / b1:.3f} of the time of --jobs 1"
          f" (aim: at most 0.25)")
    print(f"load average after: {os.getloadavg()[0]:.2f}")
finally:
    shutil.rmtree(work, ignore_errors=True)
