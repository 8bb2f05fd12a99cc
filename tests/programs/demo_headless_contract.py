#!/usr/bin/env python3
"""The headless runner's contract (the same checks as tests/contract/check_headless.py) on the first screens of
rocksim or rocksim_auto, told apart by the executable's name: the demonstration has no menu, so its second
section quits at the start of the first cycle and expects the demonstration's DISSAT.DAT."""
import os, re, subprocess, sys, tempfile

from checks import check, finish

exe = os.path.abspath(sys.argv[1])
demo = os.path.basename(exe).startswith("rocksim_auto")


def run(script):
    work = tempfile.mkdtemp(prefix="contract-")
    snaps = os.path.join(work, "snaps")
    os.makedirs(snaps)
    sp = os.path.join(work, "script.txt")
    with open(sp, "w") as f:
        f.write(script)
    p = subprocess.run([exe, "--headless", sp, "--snapshots", snaps], cwd=work, capture_output=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    return work, snaps, p.returncode


# 1. exhausted script: status 3, snapshots of title and monitor screens in the text format
work, snaps, status = run("# title, then let the five seconds pass\n{wait}\n")
check("exhausted script exits with status 3", status == 3, f"status {status}")
names = sorted(os.listdir(snaps))
txt = [n for n in names if re.fullmatch(r"\d{4}\.txt", n)]
check("snapshots numbered from 0001", txt[:1] == ["0001.txt"], str(names[:4]))
for n in txt:
    rows = open(os.path.join(snaps, n), encoding="utf-8").read().split("\n")
    if rows and rows[-1] == "":
        rows = rows[:-1]
    check(f"{n}: 25 rows of 80 characters", len(rows) == 25 and all(len(r) == 80 for r in rows),
          f"{len(rows)} rows, widths {sorted(set(len(r) for r in rows))}")
    attr = os.path.join(snaps, n[:4] + ".attr")
    check(f"{n[:4]}.attr exists", os.path.exists(attr))
    if os.path.exists(attr):
        lines = open(attr, encoding="utf-8").read().split("\n")
        check(f"{n[:4]}.attr header", re.fullmatch(r"mode text80 border \d+ cursor \d+,\d+ (on|off)", lines[0]) is not None, lines[0])
        body = [l for l in lines[1:] if l != ""]
        check(f"{n[:4]}.attr rows", len(body) == 25 and all(re.fullmatch(r"[0-9A-Fa-f]{160}", l) for l in body))
if txt:
    first = open(os.path.join(snaps, txt[0]), encoding="utf-8").read().split("\n")
    check("title screen in the first snapshot", "ROCKFALL SIMULATION PROGRAM" in first[1], first[1].strip())
if len(txt) >= 2:
    last = open(os.path.join(snaps, txt[-1]), encoding="utf-8").read()
    check("monitor screen after the wait", "Best Describes Your Computer" in last)

# 2. a program that ends by itself: status 0; keys typed as a line; DISSAT.DAT written
if demo:
    # The demonstration has no menu: a q typed with the monitor number ends it when the first cycle starts.
    work, snaps, status = run("{wait}\n3q\n")
    check("quit at the start of the first cycle exits with status 0", status == 0, f"status {status}")
    dissat = b'1,1.75,9,0,-2,12,15,6,10,1,"TOVK","DEMO.DAT"\r\n'
else:
    work, snaps, status = run("{wait}\n3\n4\n")
    check("quit from the menu exits with status 0", status == 0, f"status {status}")
    dissat = b'1,1.75,9,-1,-2,0,15,6,10,1,"TOVK",""\r\n'
p = os.path.join(work, "DISSAT.DAT")
check("DISSAT.DAT written in the working folder", os.path.exists(p))
if os.path.exists(p):
    check("DISSAT.DAT for EGA/VGA", open(p, "rb").read() == dissat)

# 3. type-ahead: a 2 typed during the title answers the monitor question
work, snaps, status = run("2\n4\n")
p = os.path.join(work, "DISSAT.DAT")
check("type-ahead during the title selects CGA", os.path.exists(p) and open(p, "rb").read().startswith(b".5,1,1,"))

finish("headless contract")
