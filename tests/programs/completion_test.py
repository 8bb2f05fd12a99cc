#!/usr/bin/env python3
"""The bash completion of the four programs as an installed one works: bash-completion's own loader
(/usr/share/bash-completion/bash_completion) finds it under share/bash-completion/completions/ by the
program's name on the first Tab, as bash calls it; then options read from each program's --help (a
subcommand's own for rocksim_study), subcommands, the words of options that take a few, and the files each
argument takes, matched in any case of letters.
Usage: completion_test.py COMPLETION_FILE PROGRAM_DIR     (the script, laid out as the install rules do)
       completion_test.py --installed SHARE_DIR PROGRAM_DIR  (an installed tree: the package's usr/share)"""
import os, re, shlex, shutil, subprocess, sys, tempfile

from checks import check, finish

LOADER = "/usr/share/bash-completion/bash_completion"
PROGRAMS = ["rocksim", "rocksim_auto", "rocksim_batch", "rocksim_study"]
if not os.path.isfile(LOADER):
    sys.exit(f"no {LOADER}: scripts/install-deps installs bash-completion")
folder = tempfile.mkdtemp(prefix="completion-")
if sys.argv[1] == "--installed":
    share, programs = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
else:
    # One script under each program's name, as cmake/install.cmake installs it.
    share, programs = os.path.join(folder, "share"), os.path.abspath(sys.argv[2])
    os.makedirs(os.path.join(share, "bash-completion", "completions"))
    for name in PROGRAMS:
        shutil.copy(sys.argv[1], os.path.join(share, "bash-completion", "completions", name))
work = os.path.join(folder, "work")
os.mkdir(work)
for name in ["DITCH.DAT", "three.dat", "corridor.toml", "out.sqlite", "notes.txt", "PRINTER.PRN"]:
    open(os.path.join(work, name), "w").close()
os.mkdir(os.path.join(work, "slopes"))


def complete(line):
    """COMPREPLY for the command line `line`, the cursor at its end (a trailing blank: a new word), as bash
    makes it on Tab in a shell that has bash-completion: the default completion (the loader) first, which
    loads the program's completion and answers 124 (try again), then the program's own."""
    words = shlex.split(line) + ([""] if line.endswith(" ") else [])
    code = (f"source {LOADER}\n"
            f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\nCOMP_CWORD={len(words) - 1}\n"
            f"COMP_LINE={shlex.quote(line)}\nCOMP_POINT=${{#COMP_LINE}}\n"
            "args=(\"${COMP_WORDS[0]}\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\")\n"
            "default=$(complete -p -D) || exit 3\n"
            "default=${default#* -F }; default=${default%% *}\n"
            "\"$default\" \"${args[@]}\" >/dev/null 2>&1; loaded=$?\n"
            "[ $loaded = 124 ] || exit 4\n"
            "registered=$(complete -p \"${COMP_WORDS[0]}\") || exit 5\n"
            "function=${registered#* -F }; function=${function%% *}\n"
            "echo \"function $function\"\n"
            "\"$function\" \"${args[@]}\"\nprintf 'reply %s\\n' \"${COMPREPLY[@]}\"\n")
    # Only this tree's completions: no user's, no system's (XDG_DATA_DIRS is where the loader looks).
    env = dict(os.environ, PATH=programs + os.pathsep + os.environ["PATH"], XDG_DATA_DIRS=share,
               BASH_COMPLETION_USER_DIR=os.path.join(folder, "no-user-completions"))
    p = subprocess.run(["bash", "--norc", "--noprofile", "-c", code], capture_output=True, text=True, cwd=work,
                       timeout=60, env=env)
    function = re.findall(r"^function (\S+)$", p.stdout, re.M)
    # bash-completion falls back to _minimal (plain file names) when it finds no completion for a program.
    if p.returncode or function in ([], ["_minimal"]):
        return (p.returncode, function, p.stderr), []
    return 0, sorted(w[6:] for w in p.stdout.split("\n") if w.startswith("reply ") and w[6:])


# Each program's completion is found by its name.
for name in PROGRAMS:
    status, got = complete(name + " --")
    check(f"{name}'s completion loaded, its options offered", status == 0 and "--help" in got and "--version" in got,
          (status, got))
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
