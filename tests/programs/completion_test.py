#!/usr/bin/env python3
"""The bash completion of the four programs, as bash runs it on Tab: options read from each program's
--help (a subcommand's own for rocksim_study), subcommands, the words of options that take a few, and the
files each argument takes, matched in any case of letters.
Usage: completion_test.py COMPLETION_FILE PROGRAM_DIR"""
import os, shlex, shutil, subprocess, sys, tempfile

from checks import check, finish

script, programs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
folder = tempfile.mkdtemp(prefix="completion-")
for name in ["DITCH.DAT", "three.dat", "corridor.toml", "out.sqlite", "notes.txt", "PRINTER.PRN"]:
    open(os.path.join(folder, name), "w").close()
os.mkdir(os.path.join(folder, "slopes"))


def complete(line):
    """COMPREPLY for the command line `line`, the cursor at its end (a trailing blank: a new word)."""
    words = shlex.split(line) + ([""] if line.endswith(" ") else [])
    code = (f"source {shlex.quote(script)}\n"
            f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\nCOMP_CWORD={len(words) - 1}\n"
            f"complete -p {shlex.quote(words[0])} >/dev/null || exit 3\n"
            "_rocksim_complete\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
    p = subprocess.run(["bash", "--norc", "-c", code], capture_output=True, text=True, cwd=folder, timeout=60,
                       env=dict(os.environ, PATH=programs + os.pathsep + os.environ["PATH"]))
    return p.returncode, sorted(w for w in p.stdout.split("\n") if w)


CASES = [
    ("rocksim_batch --dia", ["--diameter"]),
    ("rocksim_batch --sh", ["--shape"]),
    ("rocksim_batch --shape c", ["cylinder"]),
    ("rocksim_batch di", ["DITCH.DAT"]),
    ("rocksim_batch ", ["DITCH.DAT", "slopes/", "three.dat"]),
    ("rocksim --ter", ["--terminal"]),
    ("rocksim --scale ", ["integer", "smooth"]),
    ("rocksim_auto --head", ["--headless"]),
    ("rocksim_study ru", ["run"]),
    ("rocksim_study rep", ["report"]),
    ("rocksim_study run --ov", ["--overwrite"]),
    ("rocksim_study run ", ["corridor.toml", "slopes/"]),
    ("rocksim_study run corridor.toml --db ", ["out.sqlite", "slopes/"]),
    ("rocksim_study export ", ["out.sqlite", "slopes/"]),
    ("rocksim_study print ", ["PRINTER.PRN", "slopes/"]),
    ("rocksim_study report out.sqlite --units ", ["si", "us"]),
]
for line, expected in CASES:
    status, got = complete(line)
    check(f"complete {line!r}", status == 0 and got == expected, (status, got))
# Every subcommand the program's help lists, and only those.
listed = subprocess.run([os.path.join(programs, "rocksim_study"), "--help"], capture_output=True, text=True).stdout
listed = listed[listed.find("Subcommands:"):].split("\n\n")[0].splitlines()[1:]
_, subcommands = complete("rocksim_study ")
check("every subcommand", subcommands == sorted(line.split()[0] for line in listed if line[2:3].isalpha())
      and "run" in subcommands,
      (subcommands, listed))
# Each subcommand offers its own options, not another's.
_, run_options = complete("rocksim_study run --")
_, export_options = complete("rocksim_study export --")
check("run's options are its own", "--jobs" in run_options and "--csv" not in run_options, run_options)
check("export's options are its own", "--csv" in export_options and "--jobs" not in export_options, export_options)

shutil.rmtree(folder, ignore_errors=True)
finish("completion test")
