"""rocksim_auto from outside: its title and set-up screen, the file name and rock count screens, the cycles
with their rock sizes and pauses, the quit key and the errors that end it."""
import os
import re
import unittest

import shell_harness as h
from shell_startup_test import TITLE, all_attrs, expected_screen

DEMO_DAT = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "DEMO.DAT"),
                "rb").read()
AUTO_TITLE = (2, 8, "**** MERIDANE ROCKFALL SIMULATION PROGRAM Auto Version 2.2 ****")


def set_up_texts(name="DEMO.DAT", rocks="12"):
    c = 40 - (len(name) + 42) // 2
    return [
        (5, 26, "Please Select Number Which"),
        (7, 26, "Best Describes Your Computer"),
        (12, 22, "1.  Monochrome - No Color Capabilities"),
        (14, 22, "2.  CGA - 4 Colors"),
        (16, 22, "3.  EGA/VGA - 16+ Colors"),
        (18, c, f"(Data File = {name}     Press 'F' To Change File)"),
        (20, c, f"(Number Of Rocks To Roll = {rocks}  Press 'N' To Change)"),
    ]


def run(script, files=None):
    all_files = {"DEMO.DAT": DEMO_DAT}
    all_files.update(files or {})
    return h.Run(script, all_files)


def is_slope_table(sc):
    return "SPHERICAL ROCK" in sc.row(2) or "SPHERICAL ROCK" in sc.row(1)


def slope_tables(r):
    return [sc for sc in r.screens if is_slope_table(sc)]


def diameter(sc):
    m = re.search(r" (\d+) LB\. SPHERICAL ROCK  (.*) FT\. DIAMETER", sc.row(2))
    return m.group(2).strip(), int(m.group(1))


def is_blank_text_screen(sc):
    return sc.header.startswith("mode text80 border 0 ") and all(row == " " * 80 for row in sc.rows) and \
        all_attrs(sc, 0x07)


class TitleAndSetUpScreen(unittest.TestCase):
    def test_title_then_set_up_screen_with_demo_dat_and_12_rocks_and_the_blink(self):
        r = run("{wait}\n{wait}\n")
        title, shown, blanked = r.screens[0:3]
        self.assertEqual(title.rows, expected_screen([AUTO_TITLE] + TITLE[1:]))
        self.assertEqual(shown.rows, expected_screen(set_up_texts(), frame=True))
        self.assertTrue(all_attrs(shown, 0x07))
        self.assertTrue(shown.header.endswith(" off"))
        self.assertEqual(blanked.at(5, 26, 26), "Please               Which")
        self.assertEqual(blanked.rows[5:], shown.rows[5:])
        self.assertEqual(r.status, 3)
        self.assertFalse(r.exists("DISSAT.DAT"))

    def test_keys_other_than_f_n_and_the_monitor_numbers_change_nothing(self):
        r = run("{wait}\n4\n0\nx\n{Enter}\n{F1}\nq\n")
        for sc in r.screens[2:]:
            self.assertEqual(sc.rows, r.screens[1].rows)
        self.assertEqual(r.status, 3)
        self.assertFalse(r.exists("DISSAT.DAT"))

    def test_n_with_20_changes_the_line_the_settings_and_every_cycle(self):
        r = run("{wait}\nn\nabc{Enter}\n20{Enter}\n3\n{wait 40}\n")
        asked, refused, set_up = r.screens[2:5]
        self.assertEqual(asked.rows, expected_screen([(10, 15, "ENTER NEW NUMBER OF ROCKS TO ROLL =? ")]))
        self.assertIn("cursor 10,52 on", asked.header)
        self.assertEqual(refused.row(11).rstrip(), "Redo from start")
        self.assertEqual(refused.row(12).rstrip(), "ENTER NEW NUMBER OF ROCKS TO ROLL =?")
        self.assertEqual(set_up.rows, expected_screen(set_up_texts(rocks="20"), frame=True))
        self.assertEqual(set_up.at(20, 15, 51), "(Number Of Rocks To Roll = 20  Press 'N' To Change)")
        self.assertEqual(r.file("DISSAT.DAT"), b'1,1.75,9,0,-2,20,15,6,10,1,"TOVK","DEMO.DAT"\r\n')
        tables = slope_tables(r)
        self.assertGreaterEqual(len(tables), 2)
        for sc in tables:
            self.assertEqual(sc.at(6, 5, 23), "NUMBER OF ROCKS      20")
        ends = [sc for sc in r.screens if sc.header.startswith("mode gfx9")]
        self.assertGreaterEqual(len(ends), 2)
        for sc in ends:
            self.assertEqual(sc.at(4, 55, 24), "TOTAL ROCKS ROLLED =  20")
            self.assertEqual(sc.at(2, 55, 24), " " * 24)

    def test_file_name_screen_asks_again_for_a_wrong_ending_or_13_characters(self):
        r = run("{wait}\nf\nA.Dat{Enter}\nSLOPE1234.DAT{Enter}\nSLOPE123.dat{Enter}\n3\n{wait}\n",
                {"SLOPE123.dat": DEMO_DAT})
        ask = expected_screen([(11, 16, "Type Complete New File Name (such as: DEMO.DAT)")])
        for sc in r.screens[2:5]:
            self.assertEqual(sc.rows, ask)
            self.assertIn("cursor 13,25 on", sc.header)
        set_up = r.screens[5]
        self.assertEqual(set_up.rows, expected_screen(set_up_texts(name="SLOPE123.dat"), frame=True))
        self.assertEqual(set_up.at(18, 13, 55), "(Data File = SLOPE123.dat     Press 'F' To Change File)")
        self.assertEqual(r.file("DISSAT.DAT"), b'1,1.75,9,0,-2,12,15,6,10,1,"TOVK","SLOPE123.dat"\r\n')
        # The name as typed, in its own case, on the slope table and from column 34 of the run screen.
        table, end_of_run = r.screens[6:8]
        self.assertEqual(table.row(2)[:13], " SLOPE123.dat")
        self.assertEqual(end_of_run.at(1, 34, 12), "SLOPE123.dat")

    def test_cga_run_screen_of_the_demonstration(self):
        r = run("{wait}\n2\n{wait}\n")
        self.assertEqual(r.file("DISSAT.DAT"), b'.5,1,1,0,-1,12,2,1,3,2,"TOVK","DEMO.DAT"\r\n')
        end = r.screens[3]
        self.assertTrue(end.header.startswith("mode gfx1"))
        self.assertEqual(end.at(1, 17, 8), "DEMO.DAT")
        self.assertEqual(end.at(4, 23, 17), "ROCKS ROLLED = 12")
        self.assertEqual(end.at(2, 1, 40), " " * 40)
        # The height label in column 1 and the distance label in row 24, but no analysis label.
        self.assertEqual("".join(end.at(row, 1, 1) for row in range(1, 26)).replace(" ", ""), "\u2191100FEET")
        self.assertIn("120 FEET", end.row(24))
        self.assertNotIn("85'", "".join(end.rows))


class Cycles(unittest.TestCase):
    def test_eight_cycles_roll_half_a_foot_to_six_feet_and_the_ninth_half_a_foot_again(self):
        r = run("{wait}\n3\n{wait 80}\n")
        tables = slope_tables(r)
        self.assertGreaterEqual(len(tables), 10)
        self.assertEqual([diameter(sc)[0] for sc in tables[:10]],
                         [".5", "1", "1.5", "2", "3", "4", "5", "6", ".5", "1"])
        self.assertEqual(diameter(tables[3])[1], 691)
        # ROCKSIZE.DAT holds the size of the cycle that ran last.
        self.assertEqual(r.file("ROCKSIZE.DAT"), (diameter(tables[-1])[0] + "\r\n").encode())

    def test_a_cycle_shows_the_table_the_run_and_each_result_page_for_one_pause(self):
        r = run("{wait}\n3\n{wait 30}\n")
        starts = [i for i, sc in enumerate(r.screens) if is_slope_table(sc)]
        self.assertGreaterEqual(len(starts), 4)
        # The first cycle's half-foot rocks all stop before the analysis position.
        first = r.screens[starts[0]:starts[1]]
        self.assertEqual(len(first), 3)
        self.assertEqual(first[0].row(3)[:36], " LOCATION: DEMONSTRATION HIGHWAY CUT")
        self.assertTrue(first[1].header.startswith("mode gfx9"))
        self.assertEqual(first[1].at(1, 34, 8), "DEMO.DAT")
        self.assertEqual(first[2].at(10, 25, 28), "NO ROCKS PAST ANALYSIS POINT")
        # Later ones page through the results: five pages, six when rocks stopped within the intervals.
        for a, b in zip(starts[1:], starts[2:]):
            cycle = r.screens[a:b]
            self.assertIn(len(cycle), (7, 8))
            self.assertEqual(cycle[2].at(4, 2, 18), "ANALYSIS POINT X =")
            self.assertIn("ANALYSIS POINT VELOCITY DISTRIBUTION", cycle[3].row(5))
            self.assertTrue(cycle[4].contains("DEMO.DAT BOUNCE HEIGHT GRAPH"))
            self.assertTrue(cycle[5].contains("DEMO.DAT VELOCITY GRAPH"))
            self.assertIn("DATA COLLECTED AT END OF EACH CELL FOR DEMO.DAT", cycle[6].row(2))
            if len(cycle) == 8:
                self.assertEqual(cycle[7].row(3), " " * 80)
                self.assertNotIn("PRESS SPACE BAR", str(cycle[7]))

    def test_keys_other_than_q_in_a_pause_do_nothing(self):
        r = run("{wait}\n3\nx\n{Space}\n{F1}\n{wait}\n")
        table = r.screens[2]
        self.assertTrue(is_slope_table(table))
        for sc in r.screens[3:6]:
            self.assertEqual(sc.rows, table.rows)
        self.assertTrue(r.screens[6].header.startswith("mode gfx9"))


class Quitting(unittest.TestCase):
    def check_quit(self, r):
        self.assertEqual(r.status, 0, r.stderr)
        self.assertTrue(is_blank_text_screen(r.last), f"{r.last.header}\n{r.last}")

    def test_q_in_the_slope_table_pause(self):
        r = run("{wait}\n3\nq\n")
        self.check_quit(r)
        self.assertEqual(len(r.screens), 4)

    def test_q_in_the_pause_after_the_run_leaves_the_graphics_screen(self):
        r = run("{wait}\n3\n{wait}\nQ\n")
        self.assertTrue(r.screens[3].header.startswith("mode gfx9"))
        self.check_quit(r)

    def test_q_on_a_result_page(self):
        # Cycle 1 takes three pauses; q on the first result page of cycle 2.
        r = run("{wait}\n3\n{wait 5}\nq\n")
        self.assertEqual(r.screens[-2].at(4, 2, 18), "ANALYSIS POINT X =")
        self.check_quit(r)

    def test_q_waiting_at_the_start_of_a_cycle(self):
        # The q typed with the monitor number waits in the buffer until the cycle looks for it.
        r = run("{wait}\n3q\n")
        self.check_quit(r)
        self.assertEqual(len(r.screens), 3)
        self.assertEqual(r.file("ROCKSIZE.DAT"), b"0\r\n")
        self.assertTrue(r.exists("DISSAT.DAT"))


class Errors(unittest.TestCase):
    def test_a_missing_file_ends_the_first_cycle_with_the_message(self):
        r = run("{wait}\nf\nNOFILE.DAT{Enter}\n3\n")
        self.assertEqual(r.screens[2].at(11, 16, 11), "Type Comple")
        self.assertEqual(r.status, 1)
        self.assertIn("File not found", r.stderr)
        self.assertEqual(r.file("ROCKSIZE.DAT"), b".5\r\n")
        self.assertFalse(any(is_slope_table(sc) for sc in r.screens))

    def test_zero_rocks_ends_the_first_cycle_with_division_by_zero(self):
        r = run("{wait}\nn\n0{Enter}\n3\n")
        self.assertEqual(r.screens[3].at(20, 15, 50), "(Number Of Rocks To Roll = 0  Press 'N' To Change)")
        self.assertEqual(r.status, 1)
        self.assertIn("Division by zero", r.stderr)


if __name__ == "__main__":
    h.main(__name__)
