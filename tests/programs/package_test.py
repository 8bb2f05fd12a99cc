#!/usr/bin/env python3
"""The Debian package as a user gets it: built by cpack from this build, unpacked into a scratch root
(dpkg -x), with its declared dependencies covering every shared library the programs load, every program
with its manual page, the sample slopes and the guide in place, and the installed programs working from
there: --version, a headless run of an installed sample slope, a batch run.
Usage: package_test.py BUILD_DIR CPACK PROJECT_VERSION SOURCE_DIR PROGRAM..."""
import glob, gzip, json, os, re, shutil, subprocess, sys, tempfile

from checks import check, finish

build, cpack, version, source = (os.path.abspath(a) if i != 2 else a for i, a in enumerate(sys.argv[1:5]))
programs = sys.argv[5:]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)

work = tempfile.mkdtemp(prefix="package-")
out = os.path.join(work, "out")
p = run([cpack, "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")])
debs = glob.glob(os.path.join(out, "*.deb"))
if p.returncode != 0 or len(debs) != 1:
    print(f"FAIL cpack: status {p.returncode}, packages {debs}\n{p.stdout}\n{p.stderr}")
    sys.exit(1)
deb = debs[0]


def field(name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


check("package name", field("Package") == "rocksim", field("Package"))
check("package version", field("Version") == version, field("Version"))
depends = {d.strip().split(" ")[0] for d in field("Depends").split(",") if d.strip()}

root = os.path.join(work, "root")
p = run(["dpkg", "-x", deb, root])
check("dpkg -x", p.returncode == 0, p.stderr)
usr = os.path.join(root, "usr")

# Every shared library an installed program links directly comes from a package the package depends on.
for name in programs:
    exe = os.path.join(usr, "bin", name)
    check(f"{name} installed", os.access(exe, os.X_OK), exe)
    if not os.access(exe, os.X_OK):
        continue
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", exe]).stdout)
    resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", exe]).stdout, re.M))
    check(f"{name} links shared libraries", len(needed) > 0)
    for soname in needed:
        lib = resolved.get(soname)
        owners = None
        # On a merged /usr the same file has a /lib and a /usr/lib name; dpkg knows one of them.
        for path in [lib, os.path.realpath(lib) if lib else None,
                     ("/usr" + lib) if lib and not lib.startswith("/usr") else (lib[4:] if lib else None)]:
            if not path:
                continue
            q = run(["dpkg", "-S", path])
            if q.returncode == 0:
                owners = {o.split(":")[0].strip() for o in q.stdout.split(": ")[0].split(",")}
                break
        check(f"{name}: the package that holds {soname} is a dependency", owners is not None and owners & depends,
              f"{lib}: {owners} not in {sorted(depends)}")
check("the console fonts are a dependency (read at run time)", "console-setup-linux" in depends, sorted(depends))
check("SDL2 is a dependency (loaded when a window opens or a tone sounds)", "libsdl2-2.0-0" in depends,
      sorted(depends))

# Manual pages for every program, well-formed man(7).
for name in programs:
    page = os.path.join(usr, "share", "man", "man1", name + ".1.gz")
    check(f"{name}(1) installed", os.path.isfile(page), page)
    if os.path.isfile(page):
        text = gzip.open(page, "rt").read()
        # The NAME line as whatis and apropos read it.
        w = run(["lexgrog", page])
        check(f"{name}(1) names its program for whatis", f': "{name} - ' in w.stdout, w.stdout + w.stderr)
        g = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=text, capture_output=True, text=True)
        check(f"{name}(1) renders without warnings", g.returncode == 0 and g.stderr == "", g.stderr)

# Each page carries a date (the changelog's latest) and names the other programs under SEE ALSO.
for name in programs:
    page = os.path.join(usr, "share", "man", "man1", name + ".1.gz")
    if not os.path.isfile(page):
        continue
    text = gzip.open(page, "rt").read()
    th = re.search(r'^\.TH "?[A-Z_]+"? "?1"? "([^"]*)"', text, re.M)
    check(f"{name}(1) has a date", th is not None and re.fullmatch(r"\d+ [A-Z][a-z]+ \d{4}", th.group(1) or ""),
          th.group(0) if th else text[:200])
    see_also = text[text.find("SEE ALSO"):].replace("\\_", "_")
    for other in programs:
        if other != name:
            check(f"{name}(1) SEE ALSO {other}", f"{other}" in see_also, see_also[:300])

# Every option a program's --help offers is described in its manual page.
for name in programs:
    exe = os.path.join(usr, "bin", name)
    page = os.path.join(usr, "share", "man", "man1", name + ".1.gz")
    if not (os.access(exe, os.X_OK) and os.path.isfile(page)):
        continue
    h = run([exe, "--help"])
    check(f"{name} --help", h.returncode == 0 and h.stdout.strip() != "", (h.returncode, h.stderr))
    # A described option stands in bold (its entry in OPTIONS or SYNOPSIS), not only in an example.
    bold = set(re.findall(r"\\f\[B\](--[a-z][a-z-]*)", gzip.open(page, "rt").read().replace("\\-", "-")))
    for option in sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", h.stdout))):
        check(f"{name}(1) describes {option}", option in bold, sorted(bold))

# The description names every program and the Python module.
description = field("Description")
for name in programs + ["Python module rocksim"]:
    check(f"the description names {name}", name in description, description)

# lintian, Debian's checker of packages: no error, no warning.
lintian = shutil.which("lintian")
if lintian:
    p = run([lintian, "--tag-display-limit", "0", deb])
    check("lintian finds nothing", p.returncode == 0 and p.stdout.strip() == "", p.stdout + p.stderr)

# Bash completion under each program's name, the example study and the Python example, the changelog.
for name in programs:
    check(f"completion of {name}", os.path.isfile(os.path.join(usr, "share", "bash-completion", "completions", name)))
# The installed completion, loaded by bash-completion from the package's share/ and run against the
# package's programs.
p = run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "completion_test.py"),
         "--installed", os.path.join(usr, "share"), os.path.join(usr, "bin")])
check("installed completion works with bash-completion's loader", p.returncode == 0, p.stdout[-2000:] + p.stderr)
check("changelog", os.path.isfile(os.path.join(usr, "share", "doc", "rocksim", "changelog.gz")))
for f in glob.glob(os.path.join(source, "examples", "studies", "*.toml")) + glob.glob(
        os.path.join(source, "examples", "python", "*.py")):
    rel = os.path.relpath(f, os.path.join(source, "examples"))
    check(f"example {rel}", os.path.isfile(os.path.join(usr, "share", "rocksim", "examples", rel)))

# The sample slopes and the documentation.
examples = os.path.join(usr, "share", "rocksim", "examples")
for f in glob.glob(os.path.join(source, "examples", "*.DAT")):
    check(f"example {os.path.basename(f)}", os.path.isfile(os.path.join(examples, os.path.basename(f))))
doc = os.path.join(usr, "share", "doc", "rocksim")
for f in ["README.md", "LICENSE", "copyright", "docs/guide.md"]:
    check(f"doc {f}", os.path.isfile(os.path.join(doc, f)))
guide = open(os.path.join(doc, "docs", "guide.md")).read() if os.path.isfile(os.path.join(doc, "docs", "guide.md")) else ""
# Every page and picture the guide links to is installed beside it.
for target in re.findall(r"\]\(([^)#:]+)(?:#[^)]*)?\)", guide):
    check(f"guide link {target}", os.path.isfile(os.path.join(doc, "docs", target)))

# The installed programs, run from the scratch root in a folder of their own.
for name in programs:
    exe = os.path.join(usr, "bin", name)
    if not os.access(exe, os.X_OK):
        continue
    p = run([exe, "--version"])
    check(f"{name} --version", p.returncode == 0 and p.stdout.startswith(f"{name} {version}"), (p.returncode, p.stdout))

folder = os.path.join(work, "slopes")
os.makedirs(folder)
shutil.copy(os.path.join(examples, "DITCH.DAT"), folder)
if "rocksim" in programs:
    script = os.path.join(work, "run.script")
    # Title, EGA/VGA, a run without animation of ditch.dat (the name in small letters), defaults, a 2 ft
    # sphere, the slope table, the end-of-run prompt: the summary page.
    open(script, "w").write("{wait}\n3\n2\nditch.dat{Enter}\nn\n2{Enter}\n{Space}\n{Space}\n")
    p = run([os.path.join(usr, "bin", "rocksim"), "--headless", script, "--snapshots", "shots"], cwd=folder)
    texts = sorted(glob.glob(os.path.join(folder, "shots", "*.txt")))
    last = open(texts[-1], encoding="utf-8").read() if texts else ""
    check("installed rocksim runs a sample slope", p.returncode == 3 and "MAXIMUM VELOCITY" in last, (p.returncode, p.stderr, last[:300]))
    check("installed rocksim writes DISSAT.DAT", os.path.isfile(os.path.join(folder, "DISSAT.DAT")))
if "rocksim_batch" in programs:
    p = run([os.path.join(usr, "bin", "rocksim_batch"), "DITCH.DAT", "--diameter", "2", "--rocks", "20", "--json"], cwd=folder)
    try:
        d = json.loads(p.stdout)
        ok = p.returncode == 0 and d["error"] is None and len(d["runs"]) == 1
    except (ValueError, KeyError, TypeError):
        ok = False
    check("installed rocksim_batch runs a sample slope", ok, (p.returncode, p.stderr, p.stdout[:200]))

if "rocksim_study" in programs:
    # The installed example study, in a copy of the installed examples, finds the sample slopes it names.
    copy = os.path.join(work, "examples")
    shutil.copytree(examples, copy)
    p = run([os.path.join(usr, "bin", "rocksim_study"), "run", "corridor.toml", "--db", "c.sqlite", "--quiet"],
            cwd=os.path.join(copy, "studies"))
    check("installed rocksim_study runs the installed example study", p.returncode == 0, p.stderr[-2000:])

# The Python module, when the build has it: in the system Python's folder, importable and running there.
modules = glob.glob(os.path.join(usr, "lib", "python3", "dist-packages", "rocksim", "_rocksim.*.so"))
if glob.glob(os.path.join(build, "python", "rocksim", "_rocksim.*.so")):
    check("Python module installed", len(modules) == 1, modules)
    if modules:
        code = ("import rocksim; r = rocksim.run('DITCH.DAT', rocksim.Rock('sphere', 2), rocks=20); "
                "print(rocksim._rocksim.__file__, r.analysis['passCount'])")
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(modules[0])))
        p = run(["/usr/bin/python3", "-c", code], cwd=folder, env=env)
        check("installed Python module runs a sample slope", p.returncode == 0 and p.stdout.startswith(modules[0] + " "),
              (p.returncode, p.stdout, p.stderr))
    check("package suggests the Python module's packages", "python3-numpy" in field("Suggests"), field("Suggests"))

files = [os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs]
print(f"package {os.path.basename(deb)}: {os.path.getsize(deb)} bytes, {len(files)} files")
shutil.rmtree(work, ignore_errors=True)
finish("package test")
