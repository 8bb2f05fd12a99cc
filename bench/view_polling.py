#!/usr/bin/env python3
"""Two figures of the study viewer, measured on this machine at this moment (not a test):

1. A study being written, alone and with 20 simulated browsers polling it through `rocksim_study view` as
   the page does (its progress every 2 s; the study and the shown case read again whenever runs landed),
   alternately, ROUNDS times each: the wall times, their medians and the ratio (the aim: at most 1.05).
2. The first view of a 50-case database: the page, its script and style, the list of studies, the study
   with its summary and the first case, as a browser asks them on opening, ROUNDS times: the median wall
   time (the aim: within a second).

    bench/view_polling.py [path/to/rocksim_study] [ROUNDS]
"""
import http.client
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
study = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(here, "..", "build", "src", "apps", "rocksim_study")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
work = tempfile.mkdtemp(prefix="view-bench-")


def serve(dbs):
    p = subprocess.Popen([study, "view"] + dbs, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(re.search(r":(\d+)/", p.stdout.readline()).group(1))
    return p, port


def get(port, target):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    try:
        c.request("GET", target)
        r = c.getresponse()
        return r.status, r.read()
    finally:
        c.close()


def browser(port, stop):
    """One page left open: progress every 2 s, and the study and its first case again when runs landed."""
    import json
    seen = None
    while not stop.is_set():
        try:
            status, body = get(port, "/api/studies/0/progress")
            done = json.loads(body)["runsDone"] if status == 200 else None
            if done != seen:
                seen = done
                get(port, "/api/studies/0")
                get(port, "/api/studies/0/cases/1")
        except OSError:
            pass
        stop.wait(2.0)


try:
    for name in ("BENCH.DAT", "DITCH.DAT", "THREE.DAT", "DEMO.DAT"):
        shutil.copy(os.path.join(here, "..", "examples", name), work)
    with open(os.path.join(work, "live.toml"), "w") as f:
        f.write('title = "polled"\nslopes = ["*.DAT"]\nrocks = 2000\nruns = 16\ncollectors = [60, 100]\n'
                'collector_spacing = 10\ntrajectories = 5\n[[rock]]\nshape = "sphere"\ndiameter = [1, 2, 3]\n')
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}")

    def run_study(r, polled):
        db = os.path.join(work, f"live-{r}-{int(polled)}.sqlite")
        args = [study, "run", "live.toml", "--db", db, "--quiet", "--jobs", "8"]
        if not polled:
            t0 = time.perf_counter()
            subprocess.run(args, cwd=work, check=True)
            return time.perf_counter() - t0
        # The first database of the study serves at once; the browsers poll the new one as it fills.
        t0 = time.perf_counter()
        run = subprocess.Popen(args, cwd=work)
        while not os.path.exists(db) and run.poll() is None:
            time.sleep(0.01)
        server, port = serve([db])
        stop = threading.Event()
        clients = [threading.Thread(target=browser, args=(port, stop)) for _ in range(20)]
        for c in clients:
            c.start()
        run.wait()
        wall = time.perf_counter() - t0
        stop.set()
        for c in clients:
            c.join()
        server.terminate()
        server.wait()
        return wall

    alone, polled = [], []
    for r in range(rounds):
        alone.append(run_study(r, False))
        polled.append(run_study(r, True))
        print(f"round {r + 1}: alone {alone[-1]:.2f} s, with 20 polling browsers {polled[-1]:.2f} s")
    print(f"study wall, medians: alone {statistics.median(alone):.2f} s, polled {statistics.median(polled):.2f} s, "
          f"ratio {statistics.median(polled) / statistics.median(alone):.3f} (aim <= 1.05)")

    # 52 cases: the four sample slopes with 13 rocks each, one run of 500 rocks.
    with open(os.path.join(work, "fifty.toml"), "w") as f:
        f.write('title = "fifty cases"\nslopes = ["*.DAT"]\nrocks = 500\nruns = 1\ncollectors = [60, 100]\n'
                'collector_spacing = 10\ntrajectories = 5\n[[rock]]\nshape = "sphere"\n'
                'diameter = [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.5, 4]\n')
    subprocess.run([study, "run", "fifty.toml", "--db", "fifty.sqlite", "--quiet"], cwd=work, check=True)
    server, port = serve(["fifty.sqlite"])
    times = []
    for r in range(rounds):
        t0 = time.perf_counter()
        for target in ("/", "/app.js", "/style.css", "/api/studies", "/api/studies/0", "/api/studies/0/cases/1"):
            status, _ = get(port, target)
            assert status == 200, target
        times.append(time.perf_counter() - t0)
    server.terminate()
    server.wait()
    print("first view of 52 cases: " + ", ".join(f"{t * 1000:.0f} ms" for t in times) +
          f"; the first, from a server that has read nothing yet, {times[0] * 1000:.0f} ms (aim < 1000 ms); "
          f"median {statistics.median(times) * 1000:.0f} ms")
finally:
    shutil.rmtree(work, ignore_errors=True)
