"""rocksim's first screens: the title, the monitor question, DISSAT.DAT and the main menu."""
import unittest

import shell_harness as h

TITLE = [
    (2, 10, "**** MERIDANE ROCKFALL SIMULATION PROGRAM   Version 2.2 ****"),
    (13, 26, "THIS PROGRAM HAS BEEN TESTED"),
    (14, 24, "AND IS BELIEVED TO BE A RELIABLE"),
    (15, 32, "ENGINEERING TOOL"),
    (20, 17, "NO RESPONSIBILITY IS ASSUMED BY THE AUTHOR(S)"),
    (21, 16, "FOR ANY ERRORS, MISTAKES, OR, MISREPRESENTATIONS"),
    (22, 18, "THAT MAY OCCUR FROM ANY USE OF THIS PROGRAM"),
]
MONITOR_TEXTS = [
    (5, 26, "Please Select Number Which"),
    (7, 26, "Best Describes Your Computer"),
    (13, 22, "1.  Monochrome - No Color Capabilities"),
    (15, 22, "2.  CGA - 4 Colors"),
    (17, 22, "3.  EGA/VGA - 16+ Colors"),
    (20, 20, "(some monochrome systems transpose color)"),
]
MENU = [
    (3, 38, "MENU"),
    (8, 20, "1.  Run Rock Simulator WITH Animation"),
    (11, 20, "2.  Run Rock Simulator WITHOUT Animation"),
    (14, 20, "3.  Make Data File For Rock Simulator Program"),
    (17, 20, "4.  Quit"),
    (22, 25, "PRESS NUMBER OF YOUR SELECTION"),
]
SHADE = "\u2591"  # character 176


def expected_screen(texts, frame=False):
    rows = [[" "] * 80 for _ in range(25)]
    if frame:
        for c in range(10, 71):
            rows[1][c - 1] = rows[21][c - 1] = SHADE
        for r in range(3, 22):
            rows[r - 1][9] = rows[r - 1][69] = SHADE
        for c in range(11, 70):
            rows[8][c - 1] = SHADE
    for r, c, t in texts:
        rows[r - 1][c - 1:c - 1 + len(t)] = list(t)
    return ["".join(r) for r in rows]


def all_attrs(screen, value):
    return all(a == value for row in screen.attrs for a in row)


class TitleAndMonitor(unittest.TestCase):
    def test_title_then_monitor_screen_with_blink_and_ignored_keys(self):
        run = h.Run("{wait}\n{wait}\n{wait}\n4\n0\nx\n{Enter}\n{F1}\n{wait}\n")
        title, shown, blanked, shown_again = run.screens[0:4]
        self.assertEqual(title.rows, expected_screen(TITLE))
        self.assertTrue(all_attrs(title, 0x07))
        self.assertRegex(title.header, r"^mode text80 border 0 cursor \d+,\d+ off$")

        self.assertEqual(shown.rows, expected_screen(MONITOR_TEXTS, frame=True))
        self.assertTrue(all_attrs(shown, 0x07))
        self.assertTrue(shown.header.endswith(" off"))
        # one second later "Select Number" is blanked, one more second and it is back
        self.assertEqual(blanked.at(5, 26, 26), "Please               Which")
        self.assertEqual(blanked.rows[5:], shown.rows[5:])
        self.assertEqual(shown_again.rows, shown.rows)
        # 4, 0, a letter, Enter and a function key change nothing; the blink goes on
        for sc in run.screens[4:9]:
            self.assertEqual(sc.rows, shown.rows)
        self.assertEqual(run.last.at(5, 33, 13), " " * 13)
        self.assertEqual(run.status, 3)
        self.assertFalse(run.exists("DISSAT.DAT"))

    def test_digit_typed_during_title_answers_at_once(self):
        run = h.Run("2\n")
        self.assertEqual(run.screens[0].row(2).strip(), TITLE[0][2])
        # the next screen the user sees is already the menu
        self.assertEqual(len(run.screens), 2)
        self.assertEqual(run.screens[1].at(3, 38, 4), "MENU")
        self.assertTrue(run.file("DISSAT.DAT").startswith(b".5,1,1,"))


class DisplaySettingsFile(unittest.TestCase):
    CASES = {
        "1": b'1,1,2,0,-2,0,1,1,1,1,"\x10\x28\x54\x10\x92\x28\x00\x00",""\r\n',
        "2": b'.5,1,1,0,-1,0,2,1,3,2,"TOVK",""\r\n',
        "3": b'1,1.75,9,-1,-2,0,15,6,10,1,"TOVK",""\r\n',
    }

    def test_bytes_written_for_each_monitor_class(self):
        for key, expected in self.CASES.items():
            with self.subTest(monitor=key):
                run = h.Run("{wait}\n" + key + "\n4\n")
                self.assertEqual(run.status, 0)
                self.assertEqual(run.file("DISSAT.DAT"), expected)

    def test_older_file_is_replaced(self):
        old = b'1,1,2,0,-2,12,1,1,1,1,"X","DEMO.DAT"\r\n'
        run = h.Run(h.START_CGA + "4\n", files={"DISSAT.DAT": old})
        self.assertEqual(run.file("DISSAT.DAT"), self.CASES["2"])


class MainMenu(unittest.TestCase):
    def test_menu_screen_ignores_keys_outside_one_to_four(self):
        run = h.Run(h.START_EGA + "0\n5\nx\nQ\n{F1}\n{Enter}\n9\n")
        menus = run.screens[2:]
        self.assertEqual(len(menus), 8)
        self.assertEqual(menus[0].rows, expected_screen(MENU))
        self.assertTrue(all_attrs(menus[0], 0x1E))  # yellow on blue
        self.assertTrue(menus[0].header.startswith("mode text80 border 2 "))
        for sc in menus[1:]:
            self.assertEqual(sc.rows, menus[0].rows)
        self.assertEqual(run.status, 3)

    def test_making_a_file_declined_comes_back_to_the_menu(self):
        run = h.Run(h.START_EGA + "3\nn\n")
        self.assertTrue(run.screens[3].contains("IMPORTANT !!!"))
        self.assertEqual(run.last.rows, expected_screen(MENU))

    def test_quit_restores_light_grey_on_black(self):
        run = h.Run(h.START_EGA + "x\n4\n")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.last.rows, [" " * 80] * 25)
        self.assertTrue(all_attrs(run.last, 0x07))
        self.assertTrue(run.last.header.startswith("mode text80 border 0 "))


if __name__ == "__main__":
    h.main(__name__)
