"""rocksim's results from outside: the pages after a run, the results menu, the report in PRINTER.PRN and the
printer-not-ready screen when PRINTER.PRN cannot be written."""
import os
import tempfile
import unittest

import shell_harness as h

SLOPE = h.slope_file(h.straight_cells(5, width=40, drop=30, top=400), location="TEST SLOPE")

# Menu choice 2 (no animation), the file, the defaults kept with a 2 ft sphere, the slope table's space
# bar, the end-of-run prompt's space bar.
TO_RESULTS = h.START_EGA + "2\ns.dat{Enter}\nn\n2{Enter}\n \n \n"
SIX_PAGES = " \n" * 6

MENU = [(6, 15, "PRESS NUMBER CORRESPONDING TO OPTION OF YOUR CHOICE"), (10, 28, "1.  VIEW RESULTS AGAIN"),
        (12, 28, "2.  PRINT SIMULATION RESULTS"), (14, 28, "3.  RETURN TO MENU")]
NOT_READY = [(10, 30, "PRINTER IS NOT READY"), (16, 24, "IS PRINTER TURNED ON AND ON LINE?"),
             (22, 24, "PRESS SPACE BAR TO RETRY PRINTING")]


def shows(screen, texts):
    return all(screen.at(r, c, len(t)) == t for r, c, t in texts)


class Results(unittest.TestCase):
    def test_pages_then_menu_then_report_then_main_menu(self):
        run = h.Run(TO_RESULTS + SIX_PAGES + "2\n3\n4\n", files={"S.DAT": SLOPE, "PRINTER.PRN": b"OLD\r\n"})
        self.assertEqual(run.status, 0, run.stderr)
        summary = run.first_with("ANALYSIS POINT X =")
        self.assertEqual(summary.at(2, 38, 5), "S.DAT")
        menus = [sc for sc in run.screens if shows(sc, MENU)]
        self.assertEqual(len(menus), 2)  # after the pages, and after the report
        self.assertTrue(run.first_with("Run Rock Simulator WITH Animation"))

        report = run.file("PRINTER.PRN")
        self.assertTrue(report.startswith(b"OLD\r\n"))  # appended
        report = report[len(b"OLD\r\n"):]
        self.assertEqual(report.count(b"\x0c"), 7)  # pages 1 to 5 one each, page 6 two
        self.assertTrue(report.endswith(b"\x0c\r\n\x0c\r\n"))
        lines = report.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        self.assertFalse(any(b"\n" in l or b"\r" in l for l in lines))
        self.assertTrue(all(len(l) <= 80 for l in lines))
        # The heading block: 6 empty lines, the title centred by blanks, an empty line, the location.
        title = b"S.DAT  ROCKFALL  SIMULATION"  # 27 long: 40 - 13.5 = 26.5, to the even 26
        self.assertEqual(lines[:9], [b""] * 6 + [b" " * 26 + title, b"", b" " * 30 + b"LOCATION: TEST SLOPE"])
        self.assertEqual(lines.count(b" " * 26 + title), 6)
        self.assertIn(b"     691 LB. SPHERICAL ROCKS  ", lines)
        self.assertIn(b"     2  FT. DIAMETER", lines)
        self.assertIn(b"    1        0.5          .85            .35           0 , 400      40 , 370", lines)
        # Page 2 carries the figures the summary page showed.
        for left in ("MAXIMUM VELOCITY", "AVERAGE VELOCITY", "MIMIMUM VELOCITY"):
            shown = next(r for r in summary.rows if r.startswith(" " + left)).strip()[:len(left) + 15]
            self.assertTrue(any(l.startswith(b"     " + shown.encode()) for l in lines), shown)
        # The bars go to the printer as the PC's single bytes.
        self.assertIn(b"\xb4\xdf", report)
        self.assertIn(b"\xdb", report)

    def test_the_headless_printer_writes_where_it_is_told(self):
        # The same report as into PRINTER.PRN, appended to the file --printer names; none in the folder.
        plain = h.Run(TO_RESULTS + SIX_PAGES + "2\n3\n4\n", files={"S.DAT": SLOPE})
        work = tempfile.mkdtemp(prefix="rocksim-printer-")
        h._folders.append(work)
        elsewhere = os.path.join(work, "kept.prn")
        with open(elsewhere, "wb") as f:
            f.write(b"OLD\r\n")
        run = h.Run(TO_RESULTS + SIX_PAGES + "2\n3\n4\n", files={"S.DAT": SLOPE}, printer=elsewhere)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertFalse(run.exists("PRINTER.PRN"))
        with open(elsewhere, "rb") as f:
            self.assertEqual(f.read(), b"OLD\r\n" + plain.file("PRINTER.PRN"))

    def test_printer_not_ready_ignores_other_keys_and_fails_again(self):
        run = h.Run(TO_RESULTS + SIX_PAGES + "2\nx\n{F1}\n \n", files={"S.DAT": SLOPE}, work=self.printer_off())
        self.assertEqual(run.status, 3)
        screens = [sc for sc in run.screens if shows(sc, NOT_READY)]
        # After 2, after x, after F1 and after the space bar with the printer still off: two failures in a row.
        self.assertEqual(len(screens), 4)
        sc = screens[0]
        self.assertEqual(sc.attr(10, 30), 0x9F)  # blinking bright white on blue
        self.assertEqual(sc.attr(16, 24), 0x1F)
        self.assertEqual(sc.attr(22, 24), 0x1F)
        self.assertEqual(sc.row(2).strip(), "")
        self.assertTrue(shows(run.last, NOT_READY))
        self.assertTrue(os.path.isdir(os.path.join(run.work, "PRINTER.PRN")))

    def test_printer_off_from_the_start_shows_the_screen_before_any_page(self):
        run = h.Run(TO_RESULTS + SIX_PAGES + "2\n", files={"S.DAT": SLOPE}, work=self.printer_off())
        i = next(n for n, sc in enumerate(run.screens) if shows(sc, MENU))
        self.assertTrue(shows(run.screens[i + 1], NOT_READY))

    def printer_off(self):
        """A folder whose PRINTER.PRN is a folder: nothing can be printed to it."""
        work = tempfile.mkdtemp(prefix="rocksim-results-")
        h._folders.append(work)
        os.mkdir(os.path.join(work, "PRINTER.PRN"))
        return work


if __name__ == "__main__":
    h.main(__name__)
