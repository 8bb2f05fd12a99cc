"""Runs the built rocksim headless in a fresh folder and reads back what it left: snapshots, files, status."""
import atexit
import os
import resource
import shutil
import subprocess
import sys
import tempfile

EXE = None  # set by main() from the command line
_folders = []  # removed when the tests end, unless ROCKSIM_KEEP_RUNS is set


@atexit.register
def _remove_folders():
    if not os.environ.get("ROCKSIM_KEEP_RUNS"):
        for d in _folders:
            shutil.rmtree(d, ignore_errors=True)


def sanitized(exe):
    """Whether the program was built with the address checker, whose allocator cannot run under an
    address-space limit."""
    with open(exe, "rb") as f:
        return b"__asan_init" in f.read()


def scratch_folder():
    """A fresh folder for one run, removed when the tests end."""
    work = tempfile.mkdtemp(prefix="rocksim-shell-")
    _folders.append(work)
    return work


class Screen:
    """One text snapshot: 25 rows of 80 characters and their attribute bytes."""

    def __init__(self, text, attr):
        self.rows = text.split("\n")[:25]
        lines = attr.split("\n")
        self.header = lines[0]
        self.attrs = [[int(l[i:i + 2], 16) for i in range(0, len(l), 2)] for l in lines[1:26] if l]

    def row(self, r):
        return self.rows[r - 1]

    def at(self, r, c, n):
        """n characters from row r, column c (1-based)."""
        return self.rows[r - 1][c - 1:c - 1 + n]

    def attr(self, r, c):
        return self.attrs[r - 1][c - 1]

    def contains(self, s):
        return any(s in row for row in self.rows)

    def __str__(self):
        return "\n".join(self.rows)


class Run:
    """A headless run of rocksim: `script` is the script's text, `files` maps names to bytes put beside it."""

    def __init__(self, script, files=None, work=None, printer=None, memory_limit=None):
        if work is None:
            work = scratch_folder()
        self.work = work
        self.snapdir = os.path.join(self.work, "snaps")
        os.makedirs(self.snapdir, exist_ok=True)
        for name, data in (files or {}).items():
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode("latin-1"))
        sp = os.path.join(self.work, "script.txt")
        with open(sp, "w", encoding="utf-8") as f:
            f.write(script)
        args = [EXE, "--headless", sp, "--snapshots", self.snapdir] + (["--printer", printer] if printer else [])
        extra = {}
        if memory_limit:
            extra["preexec_fn"] = lambda: resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))
        p = subprocess.run(args, cwd=self.work, capture_output=True, stdin=subprocess.DEVNULL, timeout=120, **extra)
        self.status = p.returncode
        self.stderr = p.stderr.decode("utf-8", "replace")
        names = sorted(n for n in os.listdir(self.snapdir) if n.endswith(".txt"))
        self.screens = []
        for n in names:
            with open(os.path.join(self.snapdir, n), encoding="utf-8") as f:
                text = f.read()
            with open(os.path.join(self.snapdir, n[:-4] + ".attr"), encoding="utf-8") as f:
                attr = f.read()
            self.screens.append(Screen(text, attr))

    @property
    def last(self):
        return self.screens[-1]

    def first_with(self, s):
        """The first snapshot showing text s."""
        for sc in self.screens:
            if sc.contains(s):
                return sc
        raise AssertionError(f"no snapshot shows {s!r}; last:\n{self.last}")

    def file(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))


def slope_file(cells, analysis_x=None, y_low=None, y_high=None, location="TEST SLOPE", cell_count=None):
    """A slope data file of `cells` (tuples roughness, tangential, normal, beginX, beginY, endX, endY)."""
    n = len(cells) if cell_count is None else cell_count
    ax = analysis_x if analysis_x is not None else (cells[0][3] + cells[-1][5]) // 2
    lines = [f"{n},{ax},{y_low if y_low is not None else cells[0][4] + 5},"
             f"{y_high if y_high is not None else cells[0][4] + 10}"]
    for i, c in enumerate(cells, 1):
        lines.append(",".join([str(i)] + [str(v) for v in c]))
    if location is not None:
        lines.append(f'"{location}"')
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def straight_cells(n, width=20, drop=10, top=400):
    """n cells of equal width, each dropping `drop` ft."""
    return [(0.5, 0.85, 0.35, i * width, top - i * drop, (i + 1) * width, top - (i + 1) * drop) for i in range(n)]


# Scripts: the title's five seconds pass, then the monitor answer.
START_EGA = "{wait}\n3\n"
START_CGA = "{wait}\n2\n"


def main(module_name):
    """Runs the tests of a module against the program named by the first argument."""
    import unittest
    global EXE
    EXE = os.path.abspath(sys.argv[1])
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[module_name])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
