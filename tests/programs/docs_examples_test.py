#!/usr/bin/env python3
"""The docs as a user reads them: the study file of docs/study.md runs as copied into a folder with the
sample slopes; the example studies of examples/studies/ run where they lie in a copy of examples/, in the
folder of each as their comments say; the README's source-layout table names every folder of src/, the
guide's files table every program and the Python module.
Usage: docs_examples_test.py SOURCE_DIR ROCKSIM_STUDY"""
import glob, os, re, shutil, sqlite3, subprocess, sys, tempfile

from checks import check, finish

source, study = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="docs-")
for f in glob.glob(os.path.join(source, "examples", "*.DAT")):
    shutil.copy(f, work)

text = open(os.path.join(source, "docs", "study.md"), encoding="utf-8").read()
block = re.search(r"```toml\n(.*?)```", text, re.S)
check("study.md has a study file", block is not None)
open(os.path.join(work, "STUDY.toml"), "w", encoding="utf-8").write(block.group(1) if block else "")
studies = [("study.md", work, "STUDY.toml")]
copy = os.path.join(work, "examples")
shutil.copytree(os.path.join(source, "examples"), copy)
found = sorted(glob.glob(os.path.join(copy, "studies", "*.toml")))
check("examples/studies has example studies", len(found) >= 2, found)
studies += [(os.path.basename(f), os.path.dirname(f), os.path.basename(f)) for f in found]
for name, folder, file in studies:
    db = os.path.join(folder, file + ".sqlite")
    p = subprocess.run([study, "run", file, "--db", db, "--quiet"], capture_output=True, text=True, cwd=folder,
                       timeout=900)
    check(f"{name} runs as copied", p.returncode == 0, p.stderr[-2000:])
    if p.returncode == 0:
        con = sqlite3.connect(db)
        cases = con.execute("SELECT count(*) FROM cases").fetchone()[0]
        con.close()
        check(f"{name} has cases", cases > 0, cases)

readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
layout = "\n".join(line for line in readme.splitlines() if line.startswith("| `"))
for folder in sorted(os.listdir(os.path.join(source, "src"))):
    if os.path.isdir(os.path.join(source, "src", folder)):
        check(f"README's layout names src/{folder}", f"| `src/{folder}`" in layout)
for program in ["rocksim", "rocksim_auto", "rocksim_batch", "rocksim_study"]:
    check(f"README's layout names {program}", f"`{program}`" in layout)
guide = open(os.path.join(source, "docs", "guide.md"), encoding="utf-8").read()
files = guide[guide.find("\n## Files"):]
files = files[:files.find("\n## ", 5) if files.find("\n## ", 5) > 0 else len(files)]
for program in ["rocksim_auto", "rocksim_batch", "rocksim_study", "Python module"]:
    check(f"the guide's files table names {program}", program in files)

shutil.rmtree(work, ignore_errors=True)
finish("docs examples test")
