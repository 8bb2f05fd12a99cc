#!/usr/bin/env python3
"""The engine's rocks per second on the bench, rolling, steep and long scenarios beside the library calls
that a plain direct implementation of the same runs makes (BM_Engine and BM_LibraryCalls of
bench/engine_bench.cpp), REPETITIONS of each interleaved at random in one sitting; prints per scenario the
medians, the ratio of the engine's time per rock to the calls' (min-max over the repetitions taken in
pairs), the engine's excess over the calls (ratio - 1: what the engine spends beyond the library calls that
any implementation of these runs must make) and the goal for that excess. A figure of this machine at this moment, not a test.

    bench/engine_ratio.py [path/to/rocksim_bench] [REPETITIONS]
"""
import json
import os
import statistics
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
bench = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bench", "rocksim_bench")
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
goals = {"Bench1ft": 0.25, "Rolling4ft": 0.45, "Steep2ft": 0.45, "Long2ft": 0.45}

out = subprocess.run([bench, "--benchmark_filter=BM_(Engine|LibraryCalls)/", f"--benchmark_repetitions={repetitions}",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_format=json", "--benchmark_min_time=0.2"],
                     check=True, capture_output=True, text=True).stdout
runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
per_rock = {}  # (kind, scenario) -> [ns of CPU per rock]
for b in runs:
    kind, scenario = b["run_name"].split("/")
    per_rock.setdefault((kind, scenario), []).append(1e9 / b["items_per_second"])

print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; {repetitions} repetitions each")
print(f"{'scenario':<12} {'engine rocks/s':>15} {'calls rocks/s':>14} {'ratio':>7} {'min-max':>13} {'excess':>7} {'goal':>7}")
for scenario, goal in goals.items():
    engine, calls = per_rock[("BM_Engine", scenario)], per_rock[("BM_LibraryCalls", scenario)]
    ratios = [e / c for e, c in zip(engine, calls)]
    ratio = statistics.median(engine) / statistics.median(calls)
    print(f"{scenario:<12} {1e9 / statistics.median(engine):>15,.0f} {1e9 / statistics.median(calls):>14,.0f} "
          f"{ratio:>7.3f} {min(ratios):>6.3f}-{max(ratios):<6.3f} {ratio - 1:>+7.3f} {'<= ' + str(goal):>7}")
