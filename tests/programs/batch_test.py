#!/usr/bin/env python3
"""rocksim_batch from outside: figures of a slope worked out by hand, the order of set-up errors, errors in a run,
the text form, usage errors, output that cannot be written, memory. Usage: batch_test.py path/to/rocksim_batch"""
import json, os, resource, signal, subprocess, sys, tempfile

from checks import check, finish

exe = os.path.abspath(sys.argv[1])

work = tempfile.mkdtemp(prefix="batch-")


def slope(name, text):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(text.encode("ascii"))
    return path


def run(*args):
    return subprocess.run([exe] + [str(a) for a in args], capture_output=True, text=True, timeout=120)


# A level cell from (0, 0) to (20, 0), analysis position 10, rocks released at (0, 100) with vx 20, vy 0: every
# rock crosses X = 10 at t = 0.5 (y = 96, vy = -16: speed CINT(25.6) = 26, height 96) and leaves the slope at
# t = 1 (y = 84, vy = -32: speed CINT(37.7) = 38, height 84) without touching it.
level = slope("LEVEL.DAT", '1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n"LEVEL"\r\n')
p = run(level, "--diameter", 2, "--rocks", 3, "--vx", 20, "--vy", 0, "--json")
check("level run status", p.returncode == 0, p.stderr)
d = json.loads(p.stdout)
a = d["runs"][0]["analysis"]
check("passCount", a["passCount"] == 3, a["passCount"])
check("speeds", (a["speedMax"], a["speedMin"], a["speedSum"], a["speedSqSum"]) == (26, 26, 78, 2028), a)
check("heights", (a["heightMax"], a["heightSum"]) == (96, 288), a)
check("histograms", a["heightHistogram"][96] == 3 and a["speedHistogram"][26] == 3)
check("spin of the fastest rock: startVX / radius", a["spinAtSpeedMax"] == 20, a["spinAtSpeedMax"])
c = d["runs"][0]["cells"][0]
check("cell exit", (c["exitSpeedMax"], c["exitHeightMax"], c["exitSpeedSum"], c["exitSpeedSqSum"], c["exitCount"],
                    c["exitHeightSum"]) == (38, 84, 114, 4332, 3, 252), c)
check("no stops", sum(d["runs"][0]["stops"]) == 0)
s = d["runs"][0]["summary"]
m, i = d["rock"]["mass"], d["rock"]["inertia"]
check("summary", s["averageSpeed"] == 26 and s["averageHeight"] == 96 and s["speedDeviation"] == 0, s)
check("kinetic energy", abs(s["kineticEnergyMax"] - (0.5 * m * 676 + 0.5 * i * 400)) < 0.01, s)
check("settings", d["settings"] == {"rockCount": 3, "startVX": 20, "startVY": 0, "startYStep": 0}, d["settings"])
check("stopIntervalCount CINT(20 / 10 + 1)", d["slope"]["stopIntervalCount"] == 3)
check("columnScale 60 / 20", d["slope"]["columnScale"] == 3)

# Singles are written with 9 significant digits.
three = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "THREE.DAT")
p = run(three, "--diameter", 2, "--json")
check("9 significant digits", '"analysisSurfaceY":43.3333321' in p.stdout and '"mass":21.596859,' in p.stdout and '"columnScale":0.400000006' in p.stdout,
      p.stdout[:300])

# 342 rocks of 96 ft pass 32767 in heightSum: error 6 in run 1, which prints no run.
p = run(level, "--diameter", 2, "--rocks", 342, "--vx", 20, "--vy", 0, "--json", "--runs", 2)
check("overflow status 1", p.returncode == 1 and p.stderr.strip() == "rocksim_batch: error 6: Overflow", p.stderr)
e = json.loads(p.stdout)
check("error document after set-up", e["runs"] == [] and e["slope"] is not None and e["error"] == {"code": 6, "message": "Overflow"}, e["error"])

# Set-up order: startYStep (rockCount 0: error 11) comes before the cells are read (a file without cells: 62).
header = slope("HEADER.DAT", "3,120,105,110\r\n")
p = run(header, "--diameter", 2, "--rocks", 0)
check("rockCount 0 before the cells", p.returncode == 1 and "error 11:" in p.stderr and p.stdout == "", p.stderr)
p = run(header, "--diameter", 2)
check("missing cells: 62, naming the file", p.returncode == 1 and p.stderr.strip() == "rocksim_batch: error 62: Input past end of file: " + header,
      p.stderr)
p = run("", "--diameter", 2)
check("empty name: 64", p.returncode == 1 and "error 64:" in p.stderr, p.stderr)

# Usage errors: status 2, a message naming the option, nothing on stdout.
for args in (["--diameter", "x"], ["--diameter", 0], ["--diameter", -1], ["--diameter", 2, "--rocks", 40000],
             ["--diameter", 2, "--rocks", -1], ["--diameter", 2, "--shape", "cylinder"],
             ["--diameter", 2, "--shape", "cylinder", "--length", 0], ["--diameter", 2, "--shape", "disk", "--thickness", -1],
             ["--diameter", 2, "--thickness", 1], ["--diameter", 2, "--length", 3],
             ["--diameter", 2, "--shape", "disk", "--thickness", 1, "--length", 3], ["--diameter", 2, "--runs", -1],
             ["--diameter", 2, "--runs", 0], ["--diameter", 2, "--bogus"]):
    p = run(three, *args)
    named = next((a for a in reversed(args) if str(a).startswith("--") and str(a) in p.stderr), None)
    check(f"usage error {args}", p.returncode == 2 and p.stdout == "" and named is not None, (p.returncode, p.stderr))

# A cylinder takes CINT of its length (2.5 → 2): radius 1; a disk needs its thickness.
p = run(three, "--diameter", 2, "--shape", "cylinder", "--length", 2.5, "--json")
r = json.loads(p.stdout)["rock"]
check("cylinder", r["shape"] == 2 and r["radius"] == 1, r)
p = run(three, "--diameter", 2, "--shape", "disk", "--thickness", .5, "--json")
check("disk weight 259", json.loads(p.stdout)["rock"]["weight"] == 259)

# --seed is taken modulo 2^24.
check("--seed mod 2^24", run(three, "--diameter", 2, "--json", "--seed", 327680 + 2 ** 24).stdout == run(three, "--diameter", 2, "--json").stdout)
check("another seed, other figures", run(three, "--diameter", 2, "--json", "--seed", 1).stdout != run(three, "--diameter", 2, "--json").stdout)

# The text form shows the summary page's figures and the cell table.
p = run(level, "--diameter", 2, "--rocks", 3, "--vx", 20, "--vy", 0)
check("text form", p.returncode == 0 and "MAXIMUM VELOCITY =  26 FT./SEC." in p.stdout and "MAXIMUM BOUNCE HEIGHT =  96 FEET" in p.stdout, p.stdout)

# --help and --version on standard output, status 0, without a slope file.
p = run("--help")
check("--help", p.returncode == 0 and "Example:" in p.stdout and "--diameter REAL" in p.stdout and p.stderr == "", p.stderr)
p = run("--version")
check("--version", p.returncode == 0 and p.stdout.startswith("rocksim_batch ") and p.stdout.count("\n") == 1, p.stdout)

# Errors name the file as it was typed.
p = subprocess.run([exe, "nosuch.dat", "--diameter", "2"], capture_output=True, text=True, timeout=120, cwd=work)
check("error 53 names the file", p.returncode == 1 and p.stderr == "rocksim_batch: error 53: File not found: nosuch.dat\n", p.stderr)

# A start zone under the first cell's surface is run, with a warning.
low = slope("LOW.DAT", '1,10,-5,5\r\n1,.5,.85,.35,0,0,20,0\r\n"LOW"\r\n')
p = run(low, "--diameter", 2, "--rocks", 3)
check("start zone warning", p.returncode == 0 and "warning: the start zone" in p.stderr and "RUN 1" in p.stdout, p.stderr)
for quiet in ("-q", "--quiet"):
    q = run(low, "--diameter", 2, "--rocks", 3, quiet)
    check(f"{quiet} leaves the warning out", q.returncode == 0 and q.stderr == "" and q.stdout == p.stdout, q.stderr)

# "-": the slope data file from standard input, run as the file itself (its name shown as typed).
for form in ([], ["--json"]):
    by_name = subprocess.run([exe, three, "--diameter", "2"] + form, capture_output=True, timeout=120)
    with open(three, "rb") as f:
        piped = subprocess.run([exe, "-", "--diameter", "2"] + form, stdin=f, capture_output=True, timeout=120)
    shown = (b'"slopeFile":"-"', b'"slopeFile":' + json.dumps(three).encode()) if form else (
        b"SLOPE DATA FILE -", b"SLOPE DATA FILE " + three.encode())
    check(f"- reads standard input {form}", piped.returncode == 0 and piped.stdout.replace(*shown, 1) == by_name.stdout,
          (piped.returncode, piped.stderr, piped.stdout[:100], by_name.stdout[:100]))

# Output that cannot be written: a full disk and a closed standard output are errors on stderr with status 1,
# in both forms; a reader that went away ends the program quietly by SIGPIPE, as GNU tools end.
for form in ([], ["--json"]):
    with open("/dev/full", "w") as full:
        p = subprocess.run([exe, three, "--diameter", "2", "--runs", "3"] + form, stdout=full, stderr=subprocess.PIPE,
                           text=True, timeout=120)
    check(f"/dev/full {form}", p.returncode == 1 and "No space left on device" in p.stderr, (p.returncode, p.stderr))
    p = subprocess.run([exe, three, "--diameter", "2"] + form, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                       timeout=120, preexec_fn=lambda: os.close(1))
    check(f"closed stdout {form}", p.returncode == 1 and "cannot write" in p.stderr, (p.returncode, p.stderr))
    # The reading end closed before the program writes: many runs, more than any pipe holds.
    r, w = os.pipe()
    os.close(r)
    p = subprocess.run([exe, three, "--diameter", "2", "--runs", "1000"] + form, stdout=w, stderr=subprocess.PIPE, text=True,
                       timeout=300)
    os.close(w)
    check(f"closed pipe {form}", p.returncode == -signal.SIGPIPE and p.stderr == "", (p.returncode, p.stderr))
p = subprocess.run([exe, "--help"], stdout=open("/dev/full", "w"), stderr=subprocess.PIPE, text=True, timeout=120)
check("--help to /dev/full", p.returncode == 1 and p.stderr != "", (p.returncode, p.stderr))

# Memory. The address checker's allocator holds memory back and cannot run under an address-space limit.
with open(exe, "rb") as f:
    sanitized = b"__asan_init" in f.read()
if sanitized:
    print("built with the address checker: memory not measured")
else:
    def peak_kib(args, limit=None):
        """Peak resident memory of one run writing to /dev/null, and its status and stderr."""
        def limited():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        proc = subprocess.Popen([exe] + [str(a) for a in args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=limited)
        err = proc.stderr.read().decode()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        return usage.ru_maxrss, proc.returncode, err

    # --json streams its runs: 20000 runs hold no more than 20 (the whole document would take gigabytes).
    few, s1, _ = peak_kib([level, "--diameter", 2, "--rocks", 1, "--vx", 20, "--vy", 0, "--runs", 20, "--json"])
    many, s2, _ = peak_kib([level, "--diameter", 2, "--rocks", 1, "--vx", 20, "--vy", 0, "--runs", 20000, "--json"])
    check("--json memory flat over runs", s1 == s2 == 0 and many < few + 4096, (few, many))
    # A slope file bigger than the memory the program may take: error 7, not an abort.
    big = os.path.join(work, "BIG.DAT")
    with open(big, "wb") as f:
        f.write(b"3,120,105,110\r\n")
        f.truncate(1 << 30)
    for form in ([], ["--json"]):
        _, status, err = peak_kib([big, "--diameter", 2] + form, limit=256 << 20)
        check(f"out of memory: error 7 {form}", status == 1 and err.strip() == "rocksim_batch: error 7: Out of memory", (status, err))
    os.remove(big)

finish("batch tests")
