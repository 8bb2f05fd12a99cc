"""Damaged slope data files and bad names typed for a run of rocksim: each ends on the error recovery screen
with its error code and the step it arose in, the program waiting there for R or D; none crashes. The same
files as DEMO.DAT end rocksim_auto, which has no error screen, with the error's message.

    damaged_files_test.py ROCKSIM [ROCKSIM_AUTO]
"""
import contextlib
import os
import pwd
import shutil
import subprocess
import sys
import unittest

import shell_harness as h


def to_name(name):
    return h.START_EGA + "2\n" + name + "{Enter}\n"


# The defaults kept, a 2 ft sphere, then the space bar under the slope table.
DEFAULTS = "n\n2{Enter}\n{Space}\n"
# Start velocities X 20, Y 0 through the change dialog, then a 2 ft sphere and the space bar.
FAST = "y\nn\ny\n20{Enter}\n0{Enter}\nn\ny\n3{Enter}\n2{Enter}\ny\n{Space}\n"

GOOD_CELLS = "1,.5,.85,.35,0,100,20,80\r\n2,.5,.85,.35,20,80,60,50\r\n3,1.5,.8,.3,60,50,150,40\r\n"


def slope(header, cells=GOOD_CELLS, location='"DAMAGED"\r\n'):
    return (header + "\r\n" + cells + location).encode("latin-1")


# Every byte value twice: no item of it starts with a number, so the header reads as four zeros and the
# slope has no cells; the slope is then complete with a last endX of 0.
GARBAGE = bytes(range(256)) * 2

# (case, file bytes, typed name, answers, error code, step)
CASES = [
    ("empty file", b"", "s.dat", DEFAULTS, 62, 200),
    ("header only", slope("3,120,105,110", cells="", location=""), "s.dat", DEFAULTS, 62, 1001),
    # Text reads as 0: no cells, then a slope without an end.
    ("text for the cell count", slope("THREE,120,105,110"), "s.dat", DEFAULTS, 11, 800),
    # Text for the X coordinates of cell 1: a cell from X 0 to X 0, entered by the first rock.
    ("text for coordinates", slope("3,120,105,110", "1,.5,.85,.35,zero,100,twenty,80\r\n" + GOOD_CELLS.split("\r\n", 1)[1]),
     "s.dat", DEFAULTS, 11, 910),
    ("header item beyond 16 bits", slope("3,120,105,40000"), "s.dat", DEFAULTS, 6, 200),
    ("cell coordinate beyond 16 bits", slope("3,120,105,110", GOOD_CELLS.replace("60,50,150", "60,50,-32769")),
     "s.dat", DEFAULTS, 6, 1003),
    ("real beyond the single range", slope("3,120,105,110", GOOD_CELLS.replace("1.5,.8", "1E+39,.8")),
     "s.dat", DEFAULTS, 6, 1003),
    ("negative cell count", slope("-3,120,105,110"), "s.dat", DEFAULTS, 9, 200),
    # The beginX array runs to cellCount + 1, which 32767 passes.
    ("cell count 32767", slope("32767,120,105,110"), "s.dat", DEFAULTS, 6, 200),
    # 32766 fits; the file ends in cell 4, whose cell number is the location line.
    ("cell count 32766, three cells", slope("32766,120,105,110"), "s.dat", DEFAULTS, 62, 1004),
    ("cell with endX = beginX", slope("3,120,105,110", GOOD_CELLS.replace("20,80,60,50", "20,80,20,50")),
     "s.dat", DEFAULTS, 11, 910),
    ("last endX of 0", slope("3,120,105,110", GOOD_CELLS.replace("60,50,150,40", "60,50,0,40")),
     "s.dat", DEFAULTS, 11, 800),
    # Released at Y 250 with X velocity 20 over level ground: 150 ft up at X 50.
    ("bounce above 100 ft at the analysis position", slope("1,50,250,250", "1,.5,.85,.35,0,0,100,0\r\n"),
     "s.dat", FAST, 9, 910),
    ("binary garbage", GARBAGE, "s.dat", DEFAULTS, 11, 800),
    ("name of a folder", None, "folder.dat", DEFAULTS, 75, 200),
    ("folder in the name that does not exist", None, "nosuch/s.dat", DEFAULTS, 76, 200),
    # The name as typed reaches the file system in the PC character set; no such file exists.
    ("name with characters that are not ASCII", None, "pente_É°.dat", DEFAULTS, 53, 200),
]


class DamagedFiles(unittest.TestCase):
    def check_problem(self, run, name, code, step):
        self.assertEqual(run.status, 3,
                         f"status {run.status}; stderr:\n{run.stderr}")
        self.assertNotIn("Sanitizer", run.stderr)
        self.assertNotIn("runtime error", run.stderr)
        sc = run.last
        self.assertEqual(sc.at(2, 33, 15), "!!! PROBLEM !!!", f"last screen:\n{sc}")
        self.assertEqual(sc.at(5, 30, 10 + len(name)), "FILENAME: " + name)
        self.assertEqual(sc.row(14)[13:36].rstrip(), "a.  Error Code Number:")
        self.assertEqual((sc.row(14)[36:].strip(), sc.row(15)[50:].strip()), (str(code), str(step)))
        self.assertTrue(sc.header.startswith("mode text80 border 2 "), sc.header)

    def test_each_case_ends_on_the_error_screen_with_its_code(self):
        for case, data, typed, answers, code, step in CASES:
            with self.subTest(case=case):
                files = {} if data is None else {typed.upper(): data}
                run = h.Run(to_name(typed) + answers, files=files, work=self.work_for(case))
                self.check_problem(run, typed.upper(), code, step)

    def work_for(self, case):
        work = h.tempfile.mkdtemp(prefix="rocksim-damaged-")
        h._folders.append(work)
        if case == "name of a folder":
            os.makedirs(os.path.join(work, "FOLDER.DAT"))
        return work

    def test_file_without_read_permission(self):
        work = h.tempfile.mkdtemp(prefix="rocksim-damaged-")
        h._folders.append(work)
        path = os.path.join(work, "LOCKED.DAT")
        with open(path, "wb") as f:
            f.write(slope("3,120,105,110"))
        os.chmod(path, 0)
        with self.unprivileged(work):
            run = h.Run(to_name("locked.dat") + DEFAULTS, work=work)
        self.check_problem(run, "LOCKED.DAT", 70, 200)

    @staticmethod
    def demote_to(user):
        def demote():
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
        return demote

    @contextlib.contextmanager
    def unprivileged(self, work):
        """Root reads any file whatever its permissions: as root, the program runs as the user nobody."""
        if os.geteuid() != 0:
            yield
            return
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("running as root and there is no user nobody to run the program as")
        os.chown(work, nobody.pw_uid, nobody.pw_gid)
        real_run = subprocess.run
        # The checkout may sit in a folder that nobody cannot enter (a private home, any mktemp -d): the
        # program runs from a copy in a scratch folder that everyone may read, beside the work folder.
        scratch = h.tempfile.mkdtemp(prefix="rocksim-nobody-")
        h._folders.append(scratch)
        os.chmod(scratch, 0o755)
        program = os.path.join(scratch, os.path.basename(h.EXE))
        shutil.copy(h.EXE, program)
        os.chmod(program, 0o755)
        probe = real_run(["/bin/sh", "-c", 'test -x "$1" && test -w "$2"', "sh", program, work],
                         preexec_fn=self.demote_to(nobody))
        if probe.returncode != 0:
            self.skipTest(f"the user nobody cannot reach {scratch} or {work} (a temporary folder inside a "
                          "private one); set TMPDIR to a folder everyone may enter")

        def run_as_nobody(*args, **kwargs):
            for root, dirs, files in os.walk(work):
                for n in [root] + [os.path.join(root, x) for x in dirs + files]:
                    os.chown(n, nobody.pw_uid, nobody.pw_gid)
            command = list(args[0])
            command[0] = program
            return real_run(command, *args[1:], preexec_fn=self.demote_to(nobody), **kwargs)

        h.subprocess.run = run_as_nobody
        try:
            yield
        finally:
            h.subprocess.run = real_run


MESSAGES = {6: "Overflow", 9: "Subscript out of range", 11: "Division by zero", 62: "Input past end of file"}
AUTO = None


@unittest.skipUnless(len(sys.argv) > 2, "no rocksim_auto given")
class DamagedDemoFile(unittest.TestCase):
    def test_each_file_as_demo_dat_ends_the_demonstration_with_the_message(self):
        # The cycle's 0.5 ft sphere, 12 rocks from the default start velocities: the cases that need a dialog's
        # answers or a typed name do not apply.
        cases = [c for c in CASES if c[1] is not None and c[3] == DEFAULTS]
        saved = h.EXE
        h.EXE = AUTO
        try:
            for case, data, _, _, code, _ in cases:
                with self.subTest(case=case):
                    run = h.Run("{wait}\n3\n" + "{wait}\n" * 12, files={"DEMO.DAT": data})
                    self.assertEqual(run.status, 1, f"status {run.status}; stderr:\n{run.stderr}")
                    self.assertIn(MESSAGES[code], run.stderr)
                    self.assertNotIn("Sanitizer", run.stderr)
                    self.assertNotIn("runtime error", run.stderr)
        finally:
            h.EXE = saved


class OutOfMemory(unittest.TestCase):
    """A slope data file larger than the memory the program may have: error 7 where every other error of
    reading it goes (rocksim's recovery screen, the message that ends the demonstration), never an abort."""

    LIMIT = 400 << 20

    def big_file(self, work, name):
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"3,120,105,110\r\n")
            f.truncate(1 << 30)  # a gigabyte that takes no room on the disk

    def setUp(self):
        if h.sanitized(h.EXE):
            self.skipTest("built with the address checker")

    def test_rocksim_shows_error_7(self):
        work = h.scratch_folder()
        self.big_file(work, "BIG.DAT")
        run = h.Run(to_name("big.dat") + "r\n4\n", work=work, memory_limit=self.LIMIT)
        sc = run.first_with("!!! PROBLEM !!!")
        self.assertEqual(sc.at(5, 30, 17), "FILENAME: BIG.DAT")
        self.assertEqual((sc.row(14)[36:].strip(), sc.row(15)[50:].strip()), ("7", "200"))
        self.assertEqual(run.status, 0, run.stderr)  # R, then Quit from the menu

    @unittest.skipUnless(len(sys.argv) > 2, "no rocksim_auto given")
    def test_rocksim_auto_ends_with_error_7(self):
        work = h.scratch_folder()
        self.big_file(work, "DEMO.DAT")
        saved = h.EXE
        h.EXE = AUTO
        try:
            run = h.Run("{wait}\n3\n{wait}\n", work=work, memory_limit=self.LIMIT)
        finally:
            h.EXE = saved
        self.assertEqual((run.status, run.stderr.strip()), (1, "error 7: Out of memory"))


if __name__ == "__main__":
    if len(sys.argv) > 2:
        AUTO = os.path.abspath(sys.argv.pop(2))
    h.main(__name__)
