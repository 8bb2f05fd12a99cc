#!/usr/bin/env python3
"""The tree embedded in another project: examples/cpp configured and built on its own (add_subdirectory of
the tree, its engine and study layer linked), and its program's figures for the example study the same as
rocksim_study's for run 0 of each case.
Usage: embedded_build_test.py SOURCE_DIR ROCKSIM_STUDY"""
import glob, os, shutil, sqlite3, subprocess, sys, tempfile

from checks import check, finish

source, study = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="embed-")
build = os.path.join(work, "build")
jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
p = subprocess.run(["cmake", "-S", os.path.join(source, "examples", "cpp"), "-B", build,
                    f"-DROCKSIM_SOURCE_DIR={source}"], capture_output=True, text=True, timeout=900)
check("the embedding project configures", p.returncode == 0, p.stdout[-2000:] + p.stderr[-2000:])
if p.returncode == 0:
    p = subprocess.run(["cmake", "--build", build, "--target", "case_figures", "-j", jobs], capture_output=True,
                       text=True, timeout=1800)
    check("its program builds against the engine and the study layer", p.returncode == 0,
          p.stdout[-3000:] + p.stderr[-3000:])
exe = os.path.join(build, "case_figures")
if os.access(exe, os.X_OK):
    # The example study where it lies in a copy of examples/, its slopes one folder up.
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"), ignore=shutil.ignore_patterns("cpp"))
    studies = os.path.join(work, "examples", "studies")
    p = subprocess.run([exe, "corridor.toml"], capture_output=True, text=True, cwd=studies, timeout=900)
    check("the program runs the example study", p.returncode == 0, p.stderr)
    mine = {}
    for line in p.stdout.splitlines()[1:]:
        case, slope, x, passes, speed, height = line.split()
        mine[(int(case), float(x))] = int(passes)
    # rocksim_study's crossings of run 0 of each case, counted per collector.
    q = subprocess.run([study, "run", "corridor.toml", "--db", "c.sqlite", "--quiet"], capture_output=True,
                       text=True, cwd=studies, timeout=900)
    check("rocksim_study runs it too", q.returncode == 0, q.stderr)
    if q.returncode == 0:
        con = sqlite3.connect(os.path.join(studies, "c.sqlite"))
        rows = con.execute("SELECT c.case_id, c.collector_x_ft, count(p.rock) FROM collectors c "
                           "LEFT JOIN runs r ON r.case_id = c.case_id AND r.run_index = 0 "
                           "LEFT JOIN passes p ON p.run_id = r.run_id AND p.collector_x_ft = c.collector_x_ft "
                           "GROUP BY c.case_id, c.collector_x_ft").fetchall()
        con.close()
        theirs = {(c, x): n for c, x, n in rows}
        check("the same crossings as the study's run 0", mine == theirs and len(mine) > 0, (mine, theirs))
shutil.rmtree(work, ignore_errors=True)
finish("embedded build test")
