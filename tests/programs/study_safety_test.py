#!/usr/bin/env python3
"""rocksim_study against hostile names and files: outputs that name an input, outputs over folders, FIFOs and
devices, full disks, special files as inputs, study files that ask for too much or nest too deep, and two runs
on the same database.

    study_safety_test.py ROCKSIM_STUDY EXAMPLES_DIR
"""
import os
import resource
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time
import unittest

STUDY = EXAMPLES = None
SMALL_STUDY = 'title = "Safety"\nslopes = ["DITCH.DAT"]\nrocks = 20\nruns = 2\n[[rock]]\nshape = "sphere"\ndiameter = [1, 2]\n'
# A slow one, for two programs at once.
LONG_STUDY = 'slopes = ["DITCH.DAT"]\nrocks = 3000\nruns = 400\n[[rock]]\nshape = "sphere"\ndiameter = 1\n'
IS_ROOT = os.geteuid() == 0
SANITIZED = False  # built with the address checker, whose allocator cannot run under an address-space limit


def limited(file_bytes=None, memory=None):
    """A preexec function: a file size limit with SIGXFSZ ignored (a write past it fails as on a full disk),
    and an address space limit."""

    def apply():
        if file_bytes is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_bytes, resource.RLIM_INFINITY))
        if memory is not None and not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (memory, resource.RLIM_INFINITY))

    return apply


def identity(path):
    """What tells whether a path was left alone: its kind and, for a regular file, its bytes."""
    st = os.lstat(path)
    if stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            return ("file", st.st_ino, f.read())
    return (stat.S_IFMT(st.st_mode), st.st_ino, st.st_rdev)


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="study-safety-")
        shutil.copy(os.path.join(EXAMPLES, "DITCH.DAT"), cls.base)
        with open(os.path.join(cls.base, "study.toml"), "w") as f:
            f.write(SMALL_STUDY)
        p = subprocess.run([STUDY, "run", "study.toml", "--db", "s.sqlite", "--quiet"], cwd=cls.base,
                           capture_output=True, text=True, timeout=600)
        assert p.returncode == 0, p.stderr
        with open(os.path.join(cls.base, "P.PRN"), "wb") as f:
            f.write(b"ROCKSIM REPORT\r\n\x0c")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="case-", dir=self.base)
        for name in ("DITCH.DAT", "study.toml", "s.sqlite", "P.PRN"):
            shutil.copy(os.path.join(self.base, name), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def study(self, *args, timeout=300, preexec=None):
        return subprocess.run([STUDY] + [str(a) for a in args], cwd=self.dir, capture_output=True, text=True,
                              timeout=timeout, preexec_fn=preexec)

    def leftovers(self, before):
        """Files the program left in the folder besides those named."""
        return sorted(set(os.listdir(self.dir)) - set(before))


class OutputsNeverNameAnInput(Fixture):
    """An output that is the same file as an input (after links) is refused, and nothing is touched."""

    def test_an_output_that_is_an_input_is_refused(self):
        cases = [
            ("report over its database", ["report", "s.sqlite", "--pdf", "s.sqlite"], "s.sqlite"),
            ("report over a hard link of its database", ["report", "s.sqlite", "--pdf", "hard.sqlite"], "s.sqlite"),
            ("report over a symbolic link to its database", ["report", "s.sqlite", "--pdf", "soft.pdf"], "s.sqlite"),
            ("report's figure over its database", ["report", "s.sqlite", "--pdf", "o.pdf", "--svg", "."], "s.sqlite"),
            ("print over its printed report", ["print", "P.PRN", "--pdf", "P.PRN"], "P.PRN"),
            ("print over a link to its printed report", ["print", "P.PRN", "--pdf", "softprn.pdf"], "P.PRN"),
            ("run over its study file", ["run", "study.toml", "--db", "study.toml", "--overwrite"], "study.toml"),
            ("run over a slope file", ["run", "study.toml", "--db", "DITCH.DAT", "--overwrite"], "DITCH.DAT"),
            ("export over its database", ["export", "s.sqlite", "--csv", "csvdir"], "s.sqlite"),
        ]
        for name, args, kept in cases:
            with self.subTest(name):
                self.setUp()
                os.link(self.path("s.sqlite"), self.path("hard.sqlite"))
                os.symlink("s.sqlite", self.path("soft.pdf"))
                os.symlink("P.PRN", self.path("softprn.pdf"))
                os.mkdir(self.path("csvdir"))
                os.symlink("../s.sqlite", self.path("csvdir/cases.csv"))
                if "--svg" in args:
                    # A figure file of the report, named like the database.
                    stem = self.figure_stem()
                    os.rename(self.path("s.sqlite"), self.path(stem))
                    args = [stem if a == "s.sqlite" else a for a in args]
                    kept = stem
                before = identity(self.path(kept))
                p = self.study(*args)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn("is the same file as", p.stderr)
                self.assertEqual(identity(self.path(kept)), before)
                self.tearDown()

    def figure_stem(self):
        """The name of one figure file the report of s.sqlite writes."""
        p = self.study("report", "s.sqlite", "--pdf", "probe.pdf", "--svg", "probe")
        self.assertEqual(p.returncode, 0, p.stderr)
        return sorted(os.listdir(self.path("probe")))[0]

    def test_overwrite_replaces_a_study_database_only(self):
        self.write("notes.sqlite", "my notes, not a database\n")
        con = sqlite3.connect(self.path("other.sqlite"))
        con.execute("CREATE TABLE t(x)")
        con.commit()
        con.close()
        for name in ("notes.sqlite", "other.sqlite"):
            with self.subTest(name):
                before = identity(self.path(name))
                p = self.study("run", "study.toml", "--db", name, "--overwrite", "--quiet")
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn("not a study database", p.stderr)
                self.assertEqual(identity(self.path(name)), before)
        # A study database is replaced, as before.
        p = self.study("run", "study.toml", "--db", "s.sqlite", "--overwrite", "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)


class OutputsReplaceRegularFilesOnly(Fixture):
    """A failed output leaves what was at its name; an output never replaces a folder, a FIFO or a device."""

    def special(self, kind):
        target = self.path("target")
        if kind == "folder":
            os.mkdir(target)
        elif kind == "fifo":
            os.mkfifo(target)
        elif kind == "null device":
            os.mknod(target, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        elif kind == "full device":
            os.mknod(target, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        return target

    def test_outputs_over_what_is_not_a_regular_file(self):
        kinds = ["folder", "fifo"] + (["null device", "full device"] if IS_ROOT else [])
        commands = [
            ["report", "s.sqlite", "--pdf", "target"],
            ["print", "P.PRN", "--pdf", "target"],
            ["run", "study.toml", "--db", "target", "--overwrite", "--quiet"],
        ]
        for kind in kinds:
            for args in commands:
                with self.subTest(kind=kind, command=args[0]):
                    self.setUp()
                    target = self.special(kind)
                    before = identity(target)
                    names = os.listdir(self.dir)
                    p = self.study(*args, timeout=120)
                    self.assertNotEqual(p.returncode, 0, p.stderr)
                    self.assertEqual(identity(target), before)
                    self.assertEqual(self.leftovers(names), [])
                    self.tearDown()

    def test_a_failed_report_keeps_the_previous_one(self):
        old = self.write("old.pdf", "the previous report\n")
        self.write("blocker", "a file where the figures' folder should be\n")
        names = os.listdir(self.dir)
        p = self.study("report", "s.sqlite", "--pdf", "old.pdf", "--svg", "blocker/figs")
        self.assertEqual(p.returncode, 1, p.stderr)
        with open(old) as f:
            self.assertEqual(f.read(), "the previous report\n")
        self.assertEqual(self.leftovers(names), [])


class FullDisk(Fixture):
    """Every output checked to its last byte: on a full disk the command fails and leaves no file."""

    def test_outputs_on_a_full_disk(self):
        cases = [
            ("report", ["report", "s.sqlite", "--pdf", "new.pdf"], 20 * 1024),
            ("report's figures", ["report", "s.sqlite", "--pdf", "new.pdf", "--svg", "figs", "--png", "figs"],
             20 * 1024),
            ("print", ["print", "P.PRN", "--pdf", "new.pdf"], 2 * 1024),
            ("export", ["export", "s.sqlite", "--csv", "."], 2 * 1024),
            ("run", ["run", "study.toml", "--db", "new.sqlite", "--quiet"], 8 * 1024),
        ]
        for name, args, room in cases:
            with self.subTest(name):
                self.setUp()
                names = os.listdir(self.dir)
                p = self.study(*args, preexec=limited(file_bytes=room))
                self.assertEqual(p.returncode, 1, p.stderr)
                left = [n for n in self.leftovers(names) if n != "figs"]
                self.assertEqual(left, [], p.stderr)
                if os.path.isdir(self.path("figs")):
                    for f in os.listdir(self.path("figs")):
                        # Any figure kept is whole: it was written before the disk filled.
                        self.assertGreater(os.path.getsize(self.path("figs/" + f)), 0)
                        self.assertFalse(f.startswith("."), f)
                self.tearDown()


class HostileStudyFiles(Fixture):
    """Study files that ask for more than a study may hold, nest too deep or are no files at all: exit 2 with a
    message naming the key and the limit, in bounded memory and time."""

    def test_limits_are_checked_before_anything_is_made(self):
        values = "[" + ", ".join(str(1 + i / 1000) for i in range(1000)) + "]"
        cases = [
            ("collector spacing of a micro-foot", "collector_spacing = 1e-6\n", "collector_spacing"),
            ("collector spacing of 1e-300", "collector_spacing = 1e-300\n", "collector_spacing"),
            ("a billion cases", f'[[rock]]\nshape = "disk"\ndiameter = {values}\nthickness = {values}\n'
                                f'density = [{", ".join(str(100 + i) for i in range(1000))}]\n', "rock[1]"),
            ("a trillion runs", "runs = 1099511627776\n", "runs"),
            ("a hundred million crossings in a run", "rocks = 32767\ncollector_spacing = 0.05\n", "16777216"),
        ]
        for name, extra, key in cases:
            with self.subTest(name):
                head = 'slopes = ["DITCH.DAT"]\n' + ("" if "rocks =" in extra else "rocks = 10\n")
                rock = '[[rock]]\nshape = "sphere"\ndiameter = 1\n'
                self.write("big.toml", head + (extra if "[[rock]]" in extra else extra + rock))
                p = self.study("run", "big.toml", "--db", "big.sqlite", "--quiet", timeout=120,
                               preexec=limited(memory=1 << 30))
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(key, p.stderr)
                self.assertRegex(p.stderr, r"limit(?: is| of)? [0-9]")
                self.assertFalse(os.path.exists(self.path("big.sqlite")))

    def test_deep_study_text_is_refused_before_parsing(self):
        cases = [
            ("a glob of 3000 slashes", 'slopes = ["*' + "/" * 3000 + '"]\n[[rock]]\nshape = "sphere"\ndiameter = 1\n',
             "slopes"),
            ("a dotted key 40000 deep", "a" + ".a" * 40000 + " = 1\n", "deep"),
            ("arrays 40000 deep", "x = " + "[" * 40000 + "]" * 40000 + "\n", "deep"),
        ]
        for name, text, word in cases:
            with self.subTest(name):
                self.write("deep.toml", text)
                p = self.study("run", "deep.toml", "--db", "deep.sqlite", "--quiet", timeout=120)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(word, p.stderr)
                # The report of a database that holds such study text does not crash either.
                shutil.copy(self.path("s.sqlite"), self.path("deep.sqlite"))
                con = sqlite3.connect(self.path("deep.sqlite"))
                con.execute("UPDATE study SET value = ? WHERE key = 'study_text'", (text,))
                con.commit()
                con.close()
                p = self.study("report", "deep.sqlite", "--pdf", "deep.pdf", timeout=120)
                self.assertIn(p.returncode, (0, 1), p.stderr)
                os.remove(self.path("deep.sqlite"))

    def test_special_files_as_inputs_are_refused(self):
        kinds = [("fifo", lambda p: os.mkfifo(p)), ("/dev/zero", lambda p: os.symlink("/dev/zero", p)),
                 ("/dev/urandom", lambda p: os.symlink("/dev/urandom", p))]
        for kind, make in kinds:
            for command in (["run", "input", "--db", "x.sqlite", "--quiet"], ["print", "input", "--pdf", "x.pdf"]):
                with self.subTest(kind=kind, command=command[0]):
                    self.setUp()
                    make(self.path("input"))
                    p = self.study(*command, timeout=60, preexec=limited(memory=1 << 30))
                    self.assertEqual(p.returncode, 2, p.stderr)
                    self.assertIn("not a regular file", p.stderr)
                    self.assertFalse(os.path.exists(self.path(command[3])))
                    self.tearDown()


class CraftedDatabases(Fixture):
    """A database made or changed by hand is checked as it is read: values out of range are a damaged database
    (exit 1, at once), never a loop, an abort or an overflow in report, merge or --resume."""

    def test_values_out_of_range_are_a_damaged_database(self):
        changes = [
            ("a slope 2e9 ft long", "UPDATE cases SET last_x_ft = 2000000000", "cases.last_x_ft"),
            ("a speed of 1e308", "UPDATE passes SET speed_fps = 1e308", "passes.speed_fps"),
            ("an energy of -1e308", "UPDATE collector_summary SET energy_max_ftlb = -1e308", "energy_max_ftlb"),
            ("a slope name of 100000 characters", "UPDATE cases SET slope = printf('%.*c', 100000, 'x')",
             "cases.slope"),
            ("runs of 2^62 rocks", "UPDATE runs SET rocks = 4611686018427387904", "runs.rocks"),
        ]
        commands = [
            ["report", "crafted.sqlite", "--pdf", "out.pdf"],
            ["merge", "merged.sqlite", "crafted.sqlite"],
            ["run", "study.toml", "--db", "crafted.sqlite", "--resume", "--quiet"],
        ]
        for name, sql, column in changes:
            for args in commands:
                with self.subTest(name, command=args[0]):
                    shutil.copy(self.path("s.sqlite"), self.path("crafted.sqlite"))
                    con = sqlite3.connect(self.path("crafted.sqlite"))
                    con.execute("PRAGMA ignore_check_constraints = ON")
                    con.execute(sql)
                    con.commit()
                    con.close()
                    p = self.study(*args, timeout=60)
                    self.assertEqual(p.returncode, 1, p.stderr)
                    self.assertIn("is a damaged study database", p.stderr)
                    self.assertIn(column, p.stderr)
                    for out in ("out.pdf", "merged.sqlite"):
                        self.assertFalse(os.path.exists(self.path(out)))


    def test_values_a_large_study_writes_are_not_damage(self):
        # A case's summary counts the rocks of all its runs: 40 runs of 3000 rocks are 120,000.
        shutil.copy(self.path("s.sqlite"), self.path("large.sqlite"))
        con = sqlite3.connect(self.path("large.sqlite"))
        con.execute("UPDATE collector_summary SET rocks = 120000, passes = 110000")
        con.execute("UPDATE passes SET speed_fps = 5e5, kinetic_energy_ftlb = 1e29")
        con.commit()
        con.close()
        p = self.study("report", "large.sqlite", "--pdf", "large.pdf", timeout=120)
        self.assertEqual(p.returncode, 0, p.stderr)

    def test_the_extreme_rocks_a_study_accepts_are_reported(self):
        # The smallest and largest rocks of the densest kind, thrown as hard as the study file allows: what
        # they record (spins of the smallest, inertia and energy of the largest, the heights of a throw) must
        # lie within what the report reads as possible.
        rocks = [
            ('shape = "sphere"\ndiameter = 0.001\n', "[5000, 5000]"),
            ('shape = "sphere"\ndiameter = 0.001\n', "[-5000, -5000]"),
            ('shape = "sphere"\ndiameter = 1000\n', "[5000, 5000]"),
            ('shape = "cylinder"\ndiameter = 1000\nlength = 32767\n', "[-5000, 5000]"),
            ('shape = "disk"\ndiameter = 1000\nthickness = 0.001\n', "[5000, -5000]"),
            ('shape = "disk"\ndiameter = 0.001\nthickness = 1000\n', "[5000, 5000]"),
        ]
        for rock, throw in rocks:
            with self.subTest(rock=rock.replace("\n", " "), throw=throw):
                self.write("edge.toml", f'slopes = ["DITCH.DAT"]\nrocks = 100\nstart_velocity = {throw}\n'
                                        f'collector_spacing = 10\n[[rock]]\n{rock}density = 32767\n')
                p = self.study("run", "edge.toml", "--db", "edge.sqlite", "--overwrite", "--quiet", timeout=300)
                self.assertEqual(p.returncode, 0, p.stderr)
                p = self.study("report", "edge.sqlite", "--pdf", "edge.pdf", timeout=300)
                self.assertEqual(p.returncode, 0, p.stderr)


class OneRunPerDatabase(Fixture):
    """A run holds its database for its whole life; a second run or an --overwrite meanwhile is refused."""

    def test_a_second_run_on_a_database_in_use_is_refused(self):
        self.write("long.toml", LONG_STUDY)
        for second in (["run", "long.toml", "--db", "busy.sqlite", "--quiet"],
                       ["run", "long.toml", "--db", "busy.sqlite", "--overwrite", "--quiet"],
                       ["run", "long.toml", "--db", "busy.sqlite", "--resume", "--quiet"]):
            with self.subTest(second=" ".join(second[3:])):
                self.setUp()
                self.write("long.toml", LONG_STUDY)
                first = subprocess.Popen([STUDY, "run", "long.toml", "--db", "busy.sqlite", "--quiet", "--jobs", "1"],
                                         cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                try:
                    deadline = time.monotonic() + 120
                    while not os.path.exists(self.path("busy.sqlite")) and first.poll() is None:
                        self.assertLess(time.monotonic(), deadline)
                        time.sleep(0.05)
                    p = self.study(*second)
                    self.assertEqual(p.returncode, 1, p.stderr)
                    self.assertIn(f"DB is in use by process {first.pid}", p.stderr)
                    self.assertIsNone(first.poll(), "the first run ended too soon for the check")
                finally:
                    first.send_signal(signal.SIGINT)
                    first.communicate(timeout=300)
                # The first run's database is whole and its own.
                con = sqlite3.connect(self.path("busy.sqlite"))
                self.assertEqual(con.execute("PRAGMA integrity_check").fetchone()[0], "ok")
                self.assertGreater(con.execute("SELECT count(*) FROM cases").fetchone()[0], 0)
                con.close()
                self.tearDown()


if __name__ == "__main__":
    STUDY, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(STUDY, "rb") as f:
        SANITIZED = b"__asan_init" in f.read()
    unittest.main(argv=sys.argv[:1], verbosity=2)
