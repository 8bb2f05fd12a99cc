#!/usr/bin/env python3
"""The version text made at build time: PROJECT_VERSION alone without a checkout of its own (an unpacked
tarball, also one inside another repository), with `git describe` in a checkout (untagged, tagged, with
changes), a tag name that would break the generated C++ string, the file left alone when nothing changed;
then each built program's --version.
Usage: version_test.py SOURCE_DIR PROJECT_VERSION PROGRAM..."""
import os, re, shutil, subprocess, sys, tempfile

from checks import check, finish

source, project_version, programs = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
script = os.path.join(source, "cmake", "make_version.cmake")

env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
           GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_NOSYSTEM="1", HOME=tempfile.mkdtemp(prefix="version-home-"))


def git(cwd, *args):
    subprocess.run(["git", "-c", "commit.gpgsign=false", "-c", "tag.gpgsign=false", *args], cwd=cwd, env=env,
                   check=True, capture_output=True)


def head(cwd):
    return subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=cwd, env=env, check=True,
                          capture_output=True, text=True).stdout.strip()


def made(src, out):
    subprocess.run(["cmake", f"-DSOURCE_DIR={src}", "-DPROJECT_VERSION=2.3.4", f"-DOUTPUT={out}", "-P", script],
                   env=env, check=True, capture_output=True)
    text = open(out).read()
    m = re.search(r'return "(.*)";', text)
    return m.group(1) if m else text

work = tempfile.mkdtemp(prefix="version-")
out = os.path.join(work, "version.cpp")

# An unpacked tarball: no .git anywhere above it.
tarball = os.path.join(work, "tarball")
os.makedirs(tarball)
open(os.path.join(tarball, "README"), "w").write("x\n")
check("tarball", made(tarball, out) == "2.3.4", made(tarball, out))

# The same tarball unpacked inside someone else's repository: that repository's history is not ours.
outer = os.path.join(work, "outer")
inner = os.path.join(outer, "rocksim-2.3.4")
os.makedirs(inner)
open(os.path.join(inner, "README"), "w").write("x\n")
git(outer, "init", "-q")
git(outer, "add", ".")
git(outer, "commit", "-q", "-m", "outer")
check("tarball inside another repository", made(inner, out) == "2.3.4", made(inner, out))

# A clone with no tags, then a tag, then a commit after it, then changes not committed.
clone = os.path.join(work, "clone")
os.makedirs(clone)
open(os.path.join(clone, "README"), "w").write("x\n")
git(clone, "init", "-q")
git(clone, "add", ".")
git(clone, "commit", "-q", "-m", "first")


def expect(name, want):
    got = made(clone, out)
    check(name, got == want, f"{got!r}, want {want!r}")


expect("untagged", f"2.3.4 (git {head(clone)})")
git(clone, "tag", "-a", "v2.3.4", "-m", "release")
expect("tagged", "2.3.4 (git v2.3.4)")
open(os.path.join(clone, "README"), "w").write("y\n")
git(clone, "commit", "-q", "-am", "second")
expect("after the tag", f"2.3.4 (git v2.3.4-1-g{head(clone)})")
open(os.path.join(clone, "README"), "w").write("z\n")
expect("changes not committed", f"2.3.4 (git v2.3.4-1-g{head(clone)}-dirty)")

# A tag name with a double quote must not end the C++ string early.
git(clone, "commit", "-q", "-am", "third")
git(clone, "tag", "-a", 'odd"name', "-m", "odd")
got = made(clone, out)
check("odd tag name kept to plain characters", '"' not in got and got.startswith("2.3.4 (git odd"), got)

# Unchanged text: the file is not written again (an unchanged version rebuilds nothing).
os.utime(out, (1_000_000_000, 1_000_000_000))
made(clone, out)
check("not rewritten when unchanged", os.stat(out).st_mtime == 1_000_000_000)

# The built programs: NAME VERSION, with the git part when built from a checkout of its own.
top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
checkout = top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(source)
for exe in programs:
    name = os.path.basename(exe)
    p = subprocess.run([exe, "--version"], capture_output=True, text=True, timeout=60)
    line = p.stdout.strip()
    pattern = re.escape(f"{name} {project_version}") + (r" \(git [A-Za-z0-9._+/-]+\)" if checkout else "")
    check(f"{name} --version", p.returncode == 0 and re.fullmatch(pattern, line) is not None,
          f"status {p.returncode}, {line!r}")

# Each program's --help: what it does, an example and which files it reads and writes, on standard output.
for exe in programs:
    name = os.path.basename(exe)
    p = subprocess.run([exe, "--help"], capture_output=True, text=True, timeout=60)
    check(f"{name} --help status", p.returncode == 0 and p.stderr == "", (p.returncode, p.stderr))
    check(f"{name} --help example", re.search(r"^Examples?:$", p.stdout, re.M) is not None, p.stdout[:200])
    check(f"{name} --help files", re.search(r"^Files\b", p.stdout, re.M) is not None and "DISSAT.DAT" in p.stdout,
          p.stdout[:200])

shutil.rmtree(work, ignore_errors=True)
shutil.rmtree(env["HOME"], ignore_errors=True)
finish("version test")
