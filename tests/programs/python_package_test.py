#!/usr/bin/env python3
"""The Python package as pip and python3 -m build make it from a copy of the source tree, without network:
pip install --no-build-isolation into a venv made with --system-site-packages, the package importable there
with its version, its stubs found by mypy through py.typed, the module stripped; a wheel with the same
files; and the module built by CMake for every other CPython >= 3.9 on the machine, imported by it.
Usage: python_package_test.py SOURCE_DIR PROJECT_VERSION"""
import glob, os, re, shutil, subprocess, sys, tempfile, zipfile

from checks import check, finish

source, version = os.path.abspath(sys.argv[1]), sys.argv[2]
python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
jobs = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4"))


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=1800, **kw)


work = tempfile.mkdtemp(prefix="pypackage-")
tree = os.path.join(work, "rocksim")
# The tree as a user gets it: no build folders, no git metadata.
shutil.copytree(source, tree, ignore=shutil.ignore_patterns(".git", "build*", "work", "dist", ".mypy_cache",
                                                            "__pycache__"))

venv = os.path.join(work, "venv")
p = run([python, "-m", "venv", "--system-site-packages", venv])
check("venv --system-site-packages", p.returncode == 0, p.stderr)
vpython = os.path.join(venv, "bin", "python")
p = run([vpython, "-m", "pip", "install", "--no-build-isolation", "--no-index", "./"], cwd=tree, env=jobs)
check("pip install --no-build-isolation ./", p.returncode == 0, p.stdout[-3000:] + p.stderr[-3000:])
p = run([vpython, "-c", "import rocksim; print(rocksim.__version__); print(rocksim.__file__)"], cwd=work)
lines = p.stdout.split()
check("the venv imports rocksim with the project's version", p.returncode == 0 and lines[:1] == [version],
      (p.stdout, p.stderr))
if p.returncode == 0:
    package = os.path.dirname(lines[1])
    check("installed into the venv", package.startswith(venv), package)
    files = set(os.listdir(package))
    check("stubs and py.typed installed", {"__init__.py", "__init__.pyi", "py.typed"} <= files, files)
    modules = glob.glob(os.path.join(package, "_rocksim.*.so"))
    sections = run(["readelf", "-S", modules[0]]).stdout if modules else ""
    check("the installed module is stripped", modules and ".symtab" not in sections and ".debug" not in sections,
          modules)
    # mypy finds the types through py.typed, with nothing on MYPYPATH: a misuse is an error.
    script = os.path.join(work, "use.py")
    open(script, "w").write("import rocksim\nr: rocksim.RunResult = rocksim.run('X.DAT', rocksim.Rock('sphere', 2))\n"
                            "n: int = r.passes\n")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "MYPYPATH")}
    p = run([vpython, "-m", "mypy", "--strict", "--cache-dir", os.path.join(work, "cache"), script], cwd=work, env=env)
    check("mypy reads the installed stubs", p.returncode == 1 and "use.py:3: error" in p.stdout
          and "use.py:2" not in p.stdout, p.stdout + p.stderr)
    p = run([vpython, "-c", "import rocksim, os; r = rocksim.run(os.path.join(%r, 'DITCH.DAT'), "
             "rocksim.Rock('sphere', 2), rocks=20); print(len(r.stops))" % os.path.join(tree, "examples")], cwd=work)
    check("the installed package runs a slope", p.returncode == 0 and p.stdout.strip() == "20", (p.stdout, p.stderr))

# A wheel, as python3 -m build makes it without an isolated environment.
p = run([python, "-m", "build", "--wheel", "--no-isolation", "--outdir", os.path.join(work, "dist")], cwd=tree, env=jobs)
wheels = glob.glob(os.path.join(work, "dist", f"rocksim-{version}-*.whl"))
check("python3 -m build --wheel --no-isolation", p.returncode == 0 and len(wheels) == 1,
      (p.returncode, wheels, p.stdout[-2000:], p.stderr[-2000:]))
if wheels:
    names = set(zipfile.ZipFile(wheels[0]).namelist())
    check("the wheel holds the package, its stubs and py.typed",
          {"rocksim/__init__.py", "rocksim/__init__.pyi", "rocksim/py.typed"} <= names, sorted(names))
    check("the wheel holds one module", len([n for n in names if re.match(r"rocksim/_rocksim\..*\.so$", n)]) == 1,
          sorted(names))
check("the build leaves the source tree's build/ alone", not os.path.exists(os.path.join(tree, "build")))


# Every other CPython >= 3.9 of the machine (python3.N on PATH, pyenv's versions): the module built for it by
# the CMake build of the tree, and imported by that interpreter.
def version_of(exe):
    p = run([exe, "-c", "import sys, sysconfig; print(sys.implementation.name, *sys.version_info[:2], "
                        "bool(sysconfig.get_paths()['include']) and __import__('os').path.isfile("
                        "__import__('os').path.join(sysconfig.get_paths()['include'], 'Python.h')))"])
    parts = p.stdout.split()
    if p.returncode != 0 or len(parts) != 4 or parts[0] != "cpython":
        return None
    return (int(parts[1]), int(parts[2])), parts[3] == "True"


candidates = []
for d in os.environ.get("PATH", "").split(os.pathsep):
    candidates += glob.glob(os.path.join(d, "python3.[0-9]*"))
pyenv = os.environ.get("PYENV_ROOT", os.path.expanduser("~/.pyenv"))
candidates += glob.glob(os.path.join(pyenv, "versions", "*", "bin", "python3"))
found = {}
for exe in candidates:
    if not os.access(exe, os.X_OK) or exe.endswith("-config"):
        continue
    v = version_of(exe)
    if v and v[0] >= (3, 9) and v[1]:
        found.setdefault(v[0], exe)
own = version_of(python)
found.pop(own[0] if own else None, None)
# The CMake folder of pip's build, whose libraries serve every interpreter: only the module is built again.
# The cached findings of the interpreter before are dropped for each.
build = (glob.glob(os.path.join(tree, "build-python", "temp*", "cmake")) + [os.path.join(work, "cmake")])[0]
for (major, minor), exe in sorted(found.items()):
    p = run(["cmake", "-S", tree, "-B", build, "-U*Python3*", "-U*PYTHON*", "-DROCKSIM_TESTS=OFF",
             f"-DPython3_EXECUTABLE={exe}"])
    ok = p.returncode == 0
    if ok:
        p = run(["cmake", "--build", build, "--target", "rocksim_python", "-j", jobs["CMAKE_BUILD_PARALLEL_LEVEL"]])
        ok = p.returncode == 0
    check(f"the module builds for Python {major}.{minor} ({exe})", ok, p.stdout[-2000:] + p.stderr[-2000:])
    if ok:
        env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
        q = run([exe, "-c", "import rocksim; print(rocksim.__version__, rocksim.Rock('sphere', 2).weight_lb)"],
                cwd=work, env=env)
        check(f"Python {major}.{minor} imports it", q.returncode == 0 and q.stdout.split() == [version, "691"],
              (q.stdout, q.stderr))
print(f"other interpreters: {', '.join(f'{a}.{b}' for a, b in sorted(found)) or 'none'}")

shutil.rmtree(work, ignore_errors=True)
finish("python package test")
