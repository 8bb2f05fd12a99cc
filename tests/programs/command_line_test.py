#!/usr/bin/env python3
"""The command lines of the four programs as their users meet them: help within 80 columns without the
parser's internals, each subcommand's help its own, an unknown or misspelt option named with the nearest one
(before any other fault of the line), every message starting with the program's name, help into a closed pipe
ending quietly.
Usage: command_line_test.py PROGRAM_DIR"""
import os, re, signal, subprocess, sys

from checks import check, finish

folder = os.path.abspath(sys.argv[1])
programs = ["rocksim", "rocksim_auto", "rocksim_batch", "rocksim_study"]


def run(*words, **kw):
    return subprocess.run([os.path.join(folder, words[0]), *words[1:]], capture_output=True, text=True, timeout=120,
                          **kw)


def helps():
    for name in programs:
        yield [name]
    for sub in ["run", "merge", "export", "slope", "report", "print", "view"]:
        yield ["rocksim_study", sub]


for words in helps():
    p = run(*words, "--help")
    shown = " ".join(words)
    check(f"{shown} --help", p.returncode == 0 and p.stdout.strip() != "", (p.returncode, p.stderr))
    long = [line for line in p.stdout.splitlines() if len(line) > 80]
    check(f"{shown} --help fits 80 columns", not long, long)
    internals = [line for line in p.stdout.splitlines() if re.search(r"Needs:|Excludes:|\{[a-z,]+\}|=\S+ *$| REQUIRED", line)]
    check(f"{shown} --help shows no parser internals", not internals, internals)
# Each subcommand's help is its own: its options, not another's, and not the program's whole help.
run_help, export_help = run("rocksim_study", "run", "--help").stdout, run("rocksim_study", "export", "--help").stdout
check("run's help is its own", "--jobs" in run_help and "--csv" not in run_help and "Subcommands:" not in run_help)
check("export's help is its own", "--csv" in export_help and "--jobs" not in export_help)

# Unknown and misspelt options: named, with the nearest known name, even when a required argument is missing.
CASES = [
    (["rocksim_batch", "--diam", "2"], "unknown option --diam; did you mean --diameter?"),
    (["rocksim_batch", "THREE.DAT", "--diameter", "2", "--sede", "4"], "unknown option --sede; did you mean --seed?"),
    (["rocksim_batch", "--jsno"], "unknown option --jsno; did you mean --json?"),
    (["rocksim", "--termnial"], "unknown option --termnial; did you mean --terminal?"),
    (["rocksim_auto", "--headles", "x"], "unknown option --headles; did you mean --headless?"),
    (["rocksim_study", "run", "--jbos", "2"], "unknown option --jbos; did you mean --jobs?"),
    (["rocksim_study", "export", "--csvv", "d"], "unknown option --csvv; did you mean --csv?"),
    (["rocksim_study", "run", "--zzzzzz"], "unknown option --zzzzzz"),
]
for words, message in CASES:
    p = run(*words)
    first = p.stderr.splitlines()[0] if p.stderr else ""
    check(f"{' '.join(words)}", p.returncode == 2 and first == f"{words[0]}: {message}", (p.returncode, p.stderr))
# Other usage errors start with the program's name too.
for words in (["rocksim_batch"], ["rocksim_study"], ["rocksim", "--scale", "big"], ["rocksim_study", "run"]):
    p = run(*words)
    check(f"{' '.join(words)}: a usage error named by its program", p.returncode == 2 and
          p.stderr.startswith(words[0] + ": "), (p.returncode, p.stderr))

# A reader that goes away before the help is written: the end GNU tools have, by SIGPIPE, without a word.
for name in programs:
    r, w = os.pipe()
    os.close(r)
    p = subprocess.run([os.path.join(folder, name), "--help"], stdout=w, stderr=subprocess.PIPE, text=True,
                       timeout=120)
    os.close(w)
    check(f"{name} --help into a closed pipe", p.returncode in (-signal.SIGPIPE, 128 + signal.SIGPIPE)
          and p.stderr == "", (p.returncode, p.stderr))
finish("command line test")
