"""rocksim's error recovery screen, the return to the menu with cleared state, and the ways out."""
import os
import subprocess
import tempfile
import unittest

import shell_harness as h

EGA_SETTINGS = b'1,1.75,9,-1,-2,0,15,6,10,1,"TOVK",""\r\n'


def to_name(name):
    return h.START_EGA + "2\n" + name + "{Enter}\n"


ACCEPT_2FT = "n\n2{Enter}\n"

FIXED_TEXTS = [
    (2, 33, "!!! PROBLEM !!!"),
    (8, 10, "1.  Is this file name correct?"),
    (10, 10, "2.  Have Disk Drives and Directories Been Properly Set?"),
    (12, 10, "3.  TRELK's description of problem:"),
    (20, 23, "PRESS  R  TO RETRY RUNNING PROGRAM"),
    (22, 27, "PRESS  D  TO RETURN TO DOS"),
]


class ErrorScreen(unittest.TestCase):
    def problem(self, run):
        sc = run.first_with("!!! PROBLEM !!!")
        for r, c, t in FIXED_TEXTS:
            self.assertEqual(sc.at(r, c, len(t)), t)
        self.assertEqual(sc.header.split()[2:4], ["border", "2"])
        return sc

    def code_and_step(self, sc):
        self.assertEqual(sc.at(14, 14, 23), "a.  Error Code Number: ")
        self.assertEqual(sc.at(15, 14, 36), "b.  Error Encountered in line number")
        return sc.row(14)[36:].strip(), sc.row(15)[50:].strip()

    def test_missing_file(self):
        run = h.Run(to_name("nosuch.dat"))
        sc = self.problem(run)
        self.assertEqual(sc.row(5).rstrip(), " " * 29 + "FILENAME: NOSUCH.DAT")
        self.assertEqual(self.code_and_step(sc), ("53", "200"))
        self.assertEqual(sc.row(14)[13:39], "a.  Error Code Number:  53")
        self.assertEqual(sc.row(15)[13:53], "b.  Error Encountered in line number 200")
        # colours: blinking yellow title, the name in bright white, the rest yellow on blue
        self.assertEqual({sc.attr(2, c) for c in range(33, 48)}, {0x9E})
        self.assertEqual({sc.attr(5, c) for c in range(30, 40)}, {0x1E})
        self.assertEqual({sc.attr(5, c) for c in range(40, 50)}, {0x1F})
        self.assertEqual(sc.attr(8, 10), 0x1E)
        self.assertEqual(sc.attr(25, 80), 0x1E)
        self.assertEqual(run.status, 3)

    def test_empty_name(self):
        run = h.Run(to_name(""))
        sc = self.problem(run)
        self.assertEqual(sc.row(5).rstrip(), " " * 29 + "FILENAME:")
        self.assertEqual(self.code_and_step(sc)[0], "64")

    def test_names_the_pc_refuses_and_blanks_around_a_name(self):
        # Only blanks or a wildcard: a bad file name. The screen shows the name as typed, blanks around it
        # included; the file is looked up without them.
        cases = [("   ", "64", ""), ("a*.dat", "64", "A*.DAT"), ("thr?e.dat", "64", "THR?E.DAT"),
                 ("  nosuch.dat  ", "53", "  NOSUCH.DAT")]
        for typed, code, shown in cases:
            with self.subTest(typed=typed):
                sc = self.problem(h.Run(to_name(typed)))
                self.assertEqual(sc.row(5).rstrip(), (" " * 29 + "FILENAME: " + shown).rstrip())
                self.assertEqual(self.code_and_step(sc)[0], code)

    def test_names_in_folders_found_whatever_their_case_and_slash(self):
        for typed in ("sub\\three.dat", "SUB/THREE.DAT"):
            with self.subTest(typed=typed):
                work = tempfile.mkdtemp(prefix="rocksim-shell-")
                h._folders.append(work)
                os.makedirs(os.path.join(work, "Sub"))
                with open(os.path.join(work, "Sub", "three.dat"), "wb") as f:
                    f.write(h.slope_file(h.straight_cells(3), location="IN A FOLDER"))
                run = h.Run(to_name(typed) + ACCEPT_2FT, work=work)
                self.assertTrue(run.first_with("IN A FOLDER"))
                self.assertFalse(any(sc.contains("!!! PROBLEM !!!") for sc in run.screens))

    def test_header_promising_more_cells_than_the_file_holds(self):
        files = {"SHORT.DAT": h.slope_file(h.straight_cells(3), cell_count=5)}
        run = h.Run(to_name("short.dat") + ACCEPT_2FT, files=files)
        sc = self.problem(run)
        self.assertEqual(sc.at(5, 40, 10), "SHORT.DAT ")
        # cell 4 takes the location line for its cell number and then finds the end of the file
        self.assertEqual(self.code_and_step(sc), ("62", "1004"))

    def test_errors_of_the_dialogs_and_the_set_up(self):
        good = h.slope_file(h.straight_cells(3))
        cases = [
            ("shape below 0", good, "y\nn\nn\nn\ny\n-1{Enter}\n", ("5", "500")),
            ("shape above 255", good, "y\nn\nn\nn\ny\n256{Enter}\n", ("5", "500")),
            ("shape 4 has no radius", good, "y\nn\nn\nn\ny\n4{Enter}\ny\n", ("11", "1001")),
            ("no rocks", good, "y\ny\n0{Enter}\nn\nn\ny\n3{Enter}\n2{Enter}\ny\n", ("11", "610")),
            ("last cell ends at 0", b"1,5,100,110\r\n1,.5,.8,.3,0,100,0,90\r\n", ACCEPT_2FT + "{Space}\n",
             ("11", "800")),
            ("rock without horizontal speed", good, "y\nn\ny\n0{Enter}\n-1{Enter}\nn\ny\n3{Enter}\n2{Enter}\ny\n{Space}\n",
             ("11", "910")),
            ("coordinate out of range", b"1,5,100,110\r\n1,.5,.8,.3,0,100,40000,90\r\n", ACCEPT_2FT,
             ("6", "1001")),
        ]
        for name, data, answers, expected in cases:
            with self.subTest(case=name):
                run = h.Run(to_name("s.dat") + answers, files={"S.DAT": data})
                self.assertEqual(self.code_and_step(self.problem(run)), expected)
                self.assertEqual(run.status, 3)

    def test_error_during_an_animated_run_leaves_the_graphics_screen(self):
        answers = "y\nn\ny\n0{Enter}\n-1{Enter}\nn\ny\n3{Enter}\n2{Enter}\ny\n{Space}\n"
        script = h.START_EGA + "1\ns.dat{Enter}\n" + answers
        run = h.Run(script, files={"S.DAT": h.slope_file(h.straight_cells(3))})
        sc = self.problem(run)
        self.assertEqual(self.code_and_step(sc), ("11", "910"))
        self.assertTrue(sc.header.startswith("mode text80 border 2 "))

    def test_retry_returns_to_the_menu_with_cleared_state_and_settings_intact(self):
        files = {"SHORT.DAT": h.slope_file(h.straight_cells(3), cell_count=5),
                 "GOOD.DAT": h.slope_file(h.straight_cells(3))}
        script = (to_name("short.dat") + "y\ny\n50{Enter}\ny\n7{Enter}\n2{Enter}\nn\ny\n3{Enter}\n1{Enter}\ny\n"
                  "x\nr\n"                     # x is ignored, r retries
                  "2\ngood.dat{Enter}\n" + ACCEPT_2FT)
        run = h.Run(script, files=files)
        problem = run.first_with("!!! PROBLEM !!!")
        index = run.screens.index(problem)
        self.assertEqual(run.screens[index + 1].rows, problem.rows)  # after the x
        menu = run.screens[index + 2]
        self.assertEqual(menu.at(3, 38, 4), "MENU")
        self.assertEqual(menu.header.split()[2:4], ["border", "2"])
        self.assertEqual(run.file("DISSAT.DAT"), EGA_SETTINGS)
        t = run.last
        # the next run starts from the defaults again
        self.assertEqual(t.row(2)[36:76], " 691 LB. SPHERICAL ROCK   2 FT. DIAMETER")
        self.assertEqual(t.at(6, 5, 23), "NUMBER OF ROCKS     100")
        self.assertEqual(t.at(6, 45, 31), "INITIAL X VELOCITY   1 FT./SEC.")
        self.assertEqual(t.at(7, 45, 31), "INITIAL Y VELOCITY  -1 FT./SEC.")

    def test_after_retry_the_next_run_uses_the_monitor_chosen_at_start_up(self):
        script = h.START_CGA + "1\nnosuch.dat{Enter}\nr\n1\ns.dat{Enter}\n" + ACCEPT_2FT + "{Space}\n"
        run = h.Run(script, files={"S.DAT": h.slope_file(h.straight_cells(3))})
        self.assertTrue(run.first_with("!!! PROBLEM !!!"))
        self.assertTrue(run.last.header.startswith("mode gfx1 "), run.last.header)

    def test_dialog_errors_after_a_run_land_on_the_recovery_screen(self):
        # Once a run's file name has been typed the recovery screen is in force for the rest of the session:
        # the creation dialog's errors land on it too, after a failed run and after a finished one.
        failed_run = to_name("nosuch.dat") + "r\n"
        finished_run = to_name("s.dat") + ACCEPT_2FT + "{Space}\n" * 16 + "3\n"
        header = "3\nY\nNEW.DAT{Enter}\nPLACE{Enter}\n"
        cases = [
            ("cell count too large", header + "40000{Enter}\n", "6"),
            ("negative cell count", header + "-1{Enter}\n1{Enter}\n2{Enter}\n3{Enter}\nY\n", "9"),
            ("cell value beyond a single", header + "1{Enter}\n1{Enter}\n2{Enter}\n3{Enter}\nY\n1E+39{Enter}\n", "6"),
        ]
        for before_name, before in (("after a failed run", failed_run), ("after a finished run", finished_run)):
            for name, dialog, code in cases:
                with self.subTest(before=before_name, case=name):
                    run = h.Run(before + dialog + "r\n4\n", files={"S.DAT": h.slope_file(h.straight_cells(3))})
                    problems = [sc for sc in run.screens if sc.contains("!!! PROBLEM !!!")]
                    self.assertTrue(problems, run.stderr)
                    self.assertEqual(self.code_and_step(problems[-1])[0], code)
                    self.assertEqual(problems[-1].at(5, 30, 18), "FILENAME: NEW.DAT ")  # as typed in the dialog
                    self.assertEqual(run.status, 0, run.stderr)  # R, then Quit from the menu
                    self.assertFalse(run.exists("NEW.DAT"))
        # Before any run the same error ends the program with its message.
        run = h.Run(h.START_EGA + header + "40000{Enter}\n")
        self.assertEqual(run.status, 1)
        self.assertIn("Overflow", run.stderr)

    def test_d_ends_the_program(self):
        for key in ("d", "D"):
            with self.subTest(key=key):
                run = h.Run(to_name("nosuch.dat") + key + "\n")
                self.assertEqual(run.status, 0)
                self.assertEqual(run.last.rows, [" " * 80] * 25)
                self.assertTrue(all(a == 0x07 for row in run.last.attrs for a in row))
                self.assertTrue(run.last.header.startswith("mode text80 border 0 "))


class WholeRuns(unittest.TestCase):
    def test_run_to_the_results_and_back_then_the_next_run_continues_the_random_sequence(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "DITCH.DAT"), "rb") as f:
            ditch = f.read()
        one_run = "2\nditch.dat{Enter}\nn\n2{Enter}\n" + "{Space}\n" * 16 + "3\n"
        run = h.Run(h.START_EGA + one_run + one_run, files={"DITCH.DAT": ditch})
        summaries = [sc for sc in run.screens if sc.contains("ANALYSIS POINT X =")]
        menus = [i for i, sc in enumerate(run.screens) if sc.contains("PRESS NUMBER OF YOUR SELECTION")]
        self.assertEqual(len(menus), 3)  # the first display, after each run
        self.assertEqual(run.file("DISSAT.DAT"), EGA_SETTINGS)
        tables = [sc for sc in run.screens if sc.contains("INITIAL Y ZONE")]
        self.assertEqual(len(tables), 2)
        self.assertEqual(tables[0].rows, tables[1].rows)  # the second run starts from the same defaults
        self.assertEqual(len(summaries), 2)
        self.assertNotEqual(summaries[0].rows[3:7], summaries[1].rows[3:7],
                            "the second run repeated the first one's figures")
        self.assertEqual(run.status, 3)


class QuitKeyAndRuns(unittest.TestCase):
    def test_q_between_rocks_ends_the_program_with_the_text_screen_restored(self):
        files = {"S.DAT": h.slope_file(h.straight_cells(3))}
        for key in ("q", "Q"):
            with self.subTest(key=key):
                run = h.Run(to_name("s.dat") + ACCEPT_2FT + "{Space}" + key + "\n", files=files)
                self.assertEqual(run.status, 0)
                self.assertEqual(run.last.rows, [" " * 80] * 25)
                self.assertTrue(all(a == 0x07 for row in run.last.attrs for a in row))
                self.assertTrue(run.last.header.startswith("mode text80 border 0 "))

    def test_a_read_only_dissat_dat_is_not_replaced_at_start_up(self):
        # A file without write permission bits is read-only, as with the PC's attribute, for root too: the
        # start-up cannot write the settings, the program ends with the error's message, the file stays.
        work = tempfile.mkdtemp(prefix="rocksim-shell-")
        h._folders.append(work)
        path = os.path.join(work, "DISSAT.DAT")
        with open(path, "wb") as f:
            f.write(EGA_SETTINGS)
        os.chmod(path, 0o444)
        run = h.Run(h.START_CGA + "4\n", work=work)
        self.assertEqual(run.status, 1)
        self.assertIn("Permission denied", run.stderr)
        self.assertEqual(run.file("DISSAT.DAT"), EGA_SETTINGS)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o444)

    def test_an_error_before_any_run_ends_the_program_with_its_message(self):
        # A folder in place of DISSAT.DAT: the settings cannot be written at start-up.
        work = tempfile.mkdtemp(prefix="rocksim-shell-")
        h._folders.append(work)
        os.makedirs(os.path.join(work, "DISSAT.DAT", "x"))
        run = h.Run(h.START_EGA + "4\n", work=work)
        self.assertEqual(run.status, 1)
        self.assertIn("Path/File access error", run.stderr)


class HostFailures(unittest.TestCase):
    """When the headless runner cannot write what it keeps, the run ends at once with the reason and status 2:
    the program's error screen never shows it. Each case puts a folder where the runner writes a file, which
    fails for root too."""

    def run_blocked(self, blocked, script):
        work = tempfile.mkdtemp(prefix="rocksim-host-")
        h._folders.append(work)
        snaps = os.path.join(work, "snaps")
        os.makedirs(os.path.join(snaps, blocked))
        with open(os.path.join(work, "S.DAT"), "wb") as f:
            f.write(h.slope_file(h.straight_cells(3, width=40, drop=30, top=200)))
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write(script)
        p = subprocess.run([h.EXE, "--headless", "script.txt", "--snapshots", snaps], cwd=work,
                           capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        shown = []
        for n in sorted(os.listdir(snaps)):
            path = os.path.join(snaps, n)
            if n.endswith(".txt") and os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    shown.append(f.read())
        return p.returncode, p.stderr.decode("utf-8", "replace"), shown

    def test_each_file_the_runner_cannot_write_ends_the_run_with_status_2(self):
        animated = h.START_EGA + "1\ns.dat{Enter}\n" + ACCEPT_2FT + " \n \n"
        for name, blocked, script, expected in (
                ("the first snapshot", "0001.txt", "{wait}\n3\n", "cannot write snapshot 1"),
                ("a later snapshot", "0003.txt", animated, "cannot write snapshot 3"),
                ("the speaker log", "speaker.log", animated, "speaker.log"),
        ):
            with self.subTest(name):
                status, stderr, shown = self.run_blocked(blocked, script)
                self.assertEqual(status, 2, stderr)
                self.assertIn(expected, stderr)
                self.assertNotIn("error ", stderr)  # no run-time error of the program
                self.assertFalse(any("!!! PROBLEM !!!" in text for text in shown))


if __name__ == "__main__":
    h.main(__name__)
