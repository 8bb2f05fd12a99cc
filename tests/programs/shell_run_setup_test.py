"""rocksim's run set-up: the file name screen, the defaults, the dialogs and the slope table screen."""
import os
import unittest

import shell_harness as h

# Menu choice 2, then the file name typed.
def to_name(name):
    return h.START_EGA + "2\n" + name + "{Enter}\n"


# Defaults accepted, a sphere of 2 ft.
ACCEPT_2FT = "n\n2{Enter}\n"
SPHERE_2FT = " 691 LB. SPHERICAL ROCK   2 FT. DIAMETER"


def cell_row(i, c):
    r, tc, nc, bx, by, ex, ey = c
    return ("   %2d        %3.1f          %s            %s        %4d ,%4d    %4d ,%4d"
            % (i, r, ("%.2f" % tc)[1:], ("%.2f" % nc)[1:], bx, by, ex, ey))


class FileNameScreen(unittest.TestCase):
    def test_screen_field_and_capitals(self):
        cells = h.straight_cells(3)
        run = h.Run(to_name("slope-1.dat") + ACCEPT_2FT, files={"SLOPE-1.DAT": h.slope_file(cells)})
        sc = run.first_with("Filename =")
        self.assertEqual(sc.at(9, 18, 50), "ENTER   The COMPLETE NAME   Of The Slope Data File")
        self.assertEqual(sc.at(11, 18, 50), "To Be Used For Simulation  (Such as: VELDMORE.DAT)")
        self.assertEqual(sc.at(17, 18, 11), "Filename = ")
        self.assertEqual(sc.at(17, 29, 16), "\u2588" * 15 + " ")
        self.assertEqual([sc.attr(17, c) for c in (28, 29, 43, 44)], [0x1E, 0x10, 0x10, 0x1E])
        self.assertEqual(sc.header.split()[5:7], ["17,29", "on"])
        # the name is used in capitals; digits and punctuation stay
        table = run.last
        self.assertEqual(table.at(2, 1, 13), " SLOPE-1.DAT ")
        self.assertEqual(table.at(19, 34, 5), "SPACE")

    def test_typed_text_is_yellow_on_black(self):
        script = h.START_EGA + "2\nab{Backspace}c.dat\n{Enter}\n" + ACCEPT_2FT
        run = h.Run(script, files={"AC.DAT": h.slope_file(h.straight_cells(2))})
        typed = run.first_with("ac.dat")
        self.assertEqual(typed.at(17, 29, 16), "ac.dat" + "\u2588" * 9 + " ")
        self.assertEqual([typed.attr(17, c) for c in range(29, 35)], [0x0E] * 6)
        self.assertEqual(run.last.at(2, 1, 8), " AC.DAT ")


    def test_file_in_small_letters_is_found(self):
        run = h.Run(to_name("made.dat") + ACCEPT_2FT, files={"made.dat": h.slope_file(h.straight_cells(2))})
        self.assertEqual(run.last.at(2, 1, 10), " MADE.DAT ")
        self.assertTrue(run.last.contains("RESUMES"))

    def test_names_as_typed_and_the_files_they_open(self):
        # The screens show the name as typed, blanks around it included (the run screen's title and the
        # result pages as well); the file is looked up without them. A name with the PC's letters opens the
        # file spelled in UTF-8, or else one whose name holds the PC's bytes themselves (made by an earlier
        # version or copied from a DOS disk).
        slope = h.slope_file(h.straight_cells(2), location="FOUND")
        other = h.slope_file(h.straight_cells(2), location="THE UTF-8 ONE")
        cases = [
            ("  s.dat ", {"S.DAT": slope}, "   S.DAT  ", "FOUND"),
            ("c\u00f4te.dat", {b"C\x93TE.DAT": slope}, " C\u00f4TE.DAT", "FOUND"),
            ("c\u00f4te.dat", {b"c\x93te.dat": slope}, " C\u00f4TE.DAT", "FOUND"),
            ("c\u00f4te.dat", {b"C\x93TE.DAT": slope, "C\u00f4TE.DAT".encode(): other}, " C\u00f4TE.DAT",
             "THE UTF-8 ONE"),
            ("r\u00e9p\\s.dat", {b"R\x82P": None, b"R\x82P/S.DAT": slope}, " R\u00e9P\\S.DAT", "FOUND"),
        ]
        for typed, files, shown, location in cases:
            with self.subTest(typed=typed, files=sorted(str(n) for n in files)):
                work = h.scratch_folder()
                for name, data in files.items():
                    path = os.path.join(os.fsencode(work), name if isinstance(name, bytes) else name.encode())
                    if data is None:
                        os.mkdir(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(data)
                run = h.Run(to_name(typed) + ACCEPT_2FT, work=work)
                self.assertFalse(any(sc.contains("!!! PROBLEM !!!") for sc in run.screens), run.last)
                table = run.last
                self.assertEqual(table.row(2)[:len(shown)], shown)
                self.assertTrue(table.contains("LOCATION: " + location), table)


class DefaultsAndTable(unittest.TestCase):
    def test_defaults_screen_and_two_foot_sphere(self):
        cells = h.straight_cells(3)
        run = h.Run(to_name("slope.dat") + ACCEPT_2FT,
                    files={"SLOPE.DAT": h.slope_file(cells, analysis_x=30, y_low=405, y_high=410)})
        d = run.first_with("ASSUMES THE FOLLOWING VALUES")
        for r, c, t in [(5, 23, "ZEMR ASSUMES THE FOLLOWING VALUES"),
                        (10, 10, "1.  Number of Simulated Rocks To Be Rolled = 100"),
                        (12, 10, "2.  Rocks Are  SPHERICAL        ROCK DENSITY = 165 LBS./CU.FT."),
                        (14, 10, "3.  Starting Velocities:      X = 1   ,   Y = -1"),
                        (20, 16, "DO YOU WISH TO CHANGE ANY OF THESE VALUES (Y/N)?")]:
            self.assertEqual(d.at(r, c, len(t) + 1), t + " ")
        t = run.last
        self.assertEqual(t.row(2)[:10], " SLOPE.DAT")
        self.assertEqual(t.row(2)[36:76], SPHERE_2FT)
        self.assertEqual(t.row(2)[76:], "    ")
        self.assertEqual(t.at(3, 2, 20), "LOCATION: TEST SLOPE")
        self.assertEqual(t.at(5, 5, 23), "NUMBER OF CELLS       3")
        self.assertEqual(t.at(6, 5, 23), "NUMBER OF ROCKS     100")
        self.assertEqual(t.at(7, 5, 23), "ANALYSIS POSITION    30")
        self.assertEqual(t.at(5, 45, 32), "INITIAL Y ZONE ...  405  TO  410")
        self.assertEqual(t.at(6, 45, 31), "INITIAL X VELOCITY   1 FT./SEC.")
        self.assertEqual(t.at(7, 45, 31), "INITIAL Y VELOCITY  -1 FT./SEC.")
        self.assertTrue(all(a == 0x1E for row in t.attrs for a in row))
        self.assertTrue(t.header.endswith(" off"))

    def table_of(self, n, location="TEST SLOPE"):
        cells = h.straight_cells(n, width=10, drop=5)
        run = h.Run(to_name("s.dat") + ACCEPT_2FT, files={"S.DAT": h.slope_file(cells, location=location)})
        self.assertEqual(run.status, 3)
        return cells, run.last

    def test_thirteen_cells_leave_an_empty_row_under_the_heading(self):
        cells, t = self.table_of(13)
        self.assertEqual(t.row(1).strip(), "")
        self.assertTrue(t.row(2).startswith(" S.DAT "))
        self.assertEqual(t.at(3, 2, 20), "LOCATION: TEST SLOPE")
        self.assertEqual(t.at(5, 5, 15), "NUMBER OF CELLS")
        self.assertEqual(t.row(8).strip(), "")
        self.assertEqual(t.row(9)[11:].rstrip(),
                         "SURFACE     TANGENTIAL     NORM. COEF.    BEGINNING      ENDING")
        self.assertEqual(t.row(10).rstrip(),
                         " CELL #   ROUGHNESS    COEFFICIENT    RESTITUTION       X,Y           X,Y")
        self.assertEqual(t.row(11).strip(), "")
        for i, c in enumerate(cells, 1):
            expected = cell_row(i, c)
            if 18 <= 11 + i <= 22:  # the note stands over the rows it meets
                continue
            self.assertEqual(t.row(11 + i).rstrip(), expected, f"cell {i}")
        self.assertEqual(cell_row(1, cells[0]), "    1        0.5          .85            .35           0 , 400      10 , 395")
        for r, c, w in [(19, 34, "SPACE"), (20, 35, "BAR"), (21, 33, "RESUMES"), (22, 33, "PROGRAM")]:
            self.assertEqual(t.at(r, c, len(w)), w)
        # the note is written over the cell rows: the rest of those rows stays
        self.assertEqual(t.row(19)[:33], cell_row(8, cells[7])[:33])
        self.assertEqual(t.row(19)[38:], cell_row(8, cells[7])[38:] + " " * 4)

    def test_fourteen_cells_start_right_under_the_heading(self):
        cells, t = self.table_of(14)
        self.assertEqual(t.at(5, 5, 15), "NUMBER OF CELLS")
        self.assertTrue(t.row(10).startswith(" CELL #"))
        self.assertEqual(t.row(11).rstrip(), cell_row(1, cells[0]))
        self.assertEqual(t.row(24).rstrip(), cell_row(14, cells[13]))

    def test_sixteen_cells_fill_the_screen_from_row_one(self):
        cells, t = self.table_of(16)
        self.assertTrue(t.row(1).startswith(" S.DAT "))
        self.assertEqual(t.at(2, 2, 20), "LOCATION: TEST SLOPE")
        self.assertEqual(t.at(4, 5, 23), "NUMBER OF CELLS      16")
        self.assertTrue(t.row(9).startswith(" CELL #"))
        self.assertEqual(t.row(10).rstrip(), cell_row(1, cells[0]))
        self.assertEqual(t.row(25).rstrip(), cell_row(16, cells[15]))

    def test_twenty_cells_scroll_and_the_location_lands_on_row_two(self):
        cells, t = self.table_of(20)
        self.assertEqual(t.row(25).rstrip(), cell_row(20, cells[19]))
        # four rows scrolled away: the file name line, the empty rows and the first line of the value block
        self.assertEqual(t.at(1, 5, 23), "NUMBER OF ROCKS     100")
        self.assertTrue(t.row(2).startswith(" LOCATION: TEST SLOPE"))
        self.assertFalse(t.contains("S.DAT"))

    def test_value_too_wide_for_its_field_shifts_the_row(self):
        cells = [(0.5, 0.85, 1, 0, 100, 20, 90), (12.5, 0.85, 0.35, 20, 90, 40, 80)]
        run = h.Run(to_name("s.dat") + ACCEPT_2FT, files={"S.DAT": h.slope_file(cells)})
        rows = run.last.rows
        plain = cell_row(1, (0.5, 0.85, 0.35, 0, 100, 20, 90))
        self.assertEqual(rows[11].rstrip(), plain[:41] + "%1.00" + plain[44:])
        plain = cell_row(2, (0.5, 0.85, 0.35, 20, 90, 40, 80))
        self.assertEqual(rows[12].rstrip(), plain[:13] + "%12.5" + plain[16:])

    def test_file_without_location(self):
        _, t = self.table_of(3, location=None)
        self.assertEqual(t.row(3), " LOCATION: UNKNOWN" + " " * 62)

    def test_only_the_space_bar_resumes(self):
        cells = h.straight_cells(3)
        run = h.Run(to_name("s.dat") + ACCEPT_2FT + "x\n{Enter}\n{F1}\n",
                    files={"S.DAT": h.slope_file(cells)})
        tables = [sc for sc in run.screens if sc.contains("RESUMES")]
        self.assertEqual(len(tables), 4)
        self.assertTrue(all(sc.rows == tables[0].rows for sc in tables))


class Dialogs(unittest.TestCase):
    FILES = {"S.DAT": h.slope_file(h.straight_cells(3))}

    def test_change_values_kept_after_no_and_shown_in_the_table(self):
        script = (to_name("s.dat") + "y\n"
                  "y\n50{Enter}\ny\n2{Enter}\n-3.5{Enter}\ny\n170{Enter}\nn\n"   # changes, not confirmed
                  "n\nn\nn\ny\n"                                              # kept as typed, confirmed
                  "3{Enter}\n2{Enter}\ny\n")
        run = h.Run(script, files=self.FILES)
        first = run.first_with("CHANGE DEFAULT VALUES")
        self.assertEqual(first.at(3, 20, 40), "CHANGE DEFAULT VALUES FOR ROCK CONSTANTS")
        self.assertEqual(first.row(8).rstrip(), "    NUMBER OF ROCKS TO BE ROLLED = 100    CHANGE (Y/N)?")
        asked = [sc for sc in run.screens if sc.contains("ARE THESE CHANGES CORRECT")]
        answered = asked[0]
        self.assertEqual(answered.row(9).rstrip(), "    ENTER THE NEW NUMBER OF SIMULATION ROCKS? 50")
        self.assertEqual(answered.row(11).rstrip(),
                         "    CURRENT Starting Velocities Are:   X = 1 Y =-1      CHANGE (Y/N)?")
        self.assertEqual(answered.row(12).rstrip(), "    ENTER NEW  X  VELOCITY? 2")
        self.assertEqual(answered.row(13).rstrip(), "    ENTER NEW  Y  VELOCITY? -3.5")
        self.assertEqual(answered.row(15).rstrip(), "    Rock Density = 165 LBS./CU.FT.     CHANGE (Y/N)?")
        self.assertEqual(answered.row(16).rstrip(), "    ENTER NEW ROCK DENSITY IN LBS./CU.FT.? 170")
        self.assertEqual(answered.at(21, 24, 32), "ARE THESE CHANGES CORRECT (Y/N)?")
        again = asked[1]
        self.assertEqual(again.row(8).rstrip(), "    NUMBER OF ROCKS TO BE ROLLED = 50    CHANGE (Y/N)?")
        self.assertEqual(again.row(11).rstrip(),
                         "    CURRENT Starting Velocities Are:   X = 2 Y =-3.5      CHANGE (Y/N)?")
        self.assertEqual(again.row(15).rstrip(), "    Rock Density = 170 LBS./CU.FT.     CHANGE (Y/N)?")
        self.assertEqual(again.row(9).strip(), "")
        shape = run.first_with("THE ROCK'S SHAPE")
        self.assertEqual(shape.at(7, 5, 45), "PRESS The Correct Number For THE ROCK'S SHAPE")
        self.assertEqual(shape.row(9).rstrip(), "    1 = Disk,  2 = Cylinder,  3 = Sphere     SHAPE = ?")
        t = run.last
        # 170 lb/ft3: 170 / 7.64 slug, 712 lb
        self.assertEqual(t.row(2)[36:76], " 712 LB. SPHERICAL ROCK   2 FT. DIAMETER")
        self.assertEqual(t.at(6, 5, 23), "NUMBER OF ROCKS      50")
        self.assertEqual(t.at(6, 45, 31), "INITIAL X VELOCITY   2 FT./SEC.")
        self.assertEqual(t.at(7, 45, 31), "INITIAL Y VELOCITY  -4 FT./SEC.")

    def shape_run(self, answers):
        script = to_name("s.dat") + "y\nn\nn\nn\ny\n" + answers
        return h.Run(script, files=self.FILES)

    def test_shapes_and_their_descriptions(self):
        cases = [
            ("disk", "1{Enter}\n2{Enter}\n.5{Enter}\ny\n", " 259 LB. DISK SHAPED ROCK: DIAMETER = 2 FT. X .5 FT. THICK"),
            ("cylinder 2.5", "2{Enter}\n2{Enter}\n2.5{Enter}\ny\n", " 1036 LB. CYLINDRICAL ROCK   2 FT. X 2 FT."),
            ("cylinder 3.5", "2{Enter}\n2{Enter}\n3.5{Enter}\ny\n", " 2072 LB. CYLINDRICAL ROCK   2 FT. X 4 FT."),
            ("sphere", "3{Enter}\n3{Enter}\ny\n", " 2332 LB. SPHERICAL ROCK   3 FT. DIAMETER"),
        ]
        for name, answers, description in cases:
            with self.subTest(shape=name):
                run = self.shape_run(answers)
                t = run.last
                self.assertTrue(t.contains("RESUMES"), str(t))
                self.assertEqual(t.row(2)[76 - len(description):76], description)
        disk = self.shape_run(cases[0][1]).first_with("ARE THESE VALUES CORRECT")
        self.assertEqual(disk.row(13).rstrip(), "    ENTER DIAMETER FOR DISK (FEET) ? 2")
        self.assertEqual(disk.row(15).rstrip(), "    ENTER THE THICKNESS FOR DISK (FEET) ? .5")
        self.assertEqual(disk.at(20, 24, 31), "ARE THESE VALUES CORRECT (Y/N)?")

    def test_shape_dialog_repeats_until_confirmed(self):
        run = self.shape_run("1{Enter}\n2{Enter}\n.5{Enter}\nn\n3{Enter}\n2{Enter}\ny\n")
        shapes = [sc for sc in run.screens if sc.contains("THE ROCK'S SHAPE")]
        self.assertEqual(shapes[-1].row(13).rstrip(), "    ENTER DIAMETER OF THE ROCK (FEET) ? 2")
        self.assertEqual(shapes[-1].row(15).strip(), "")
        self.assertEqual(run.last.row(2)[36:76], SPHERE_2FT)

    def test_shapes_without_size_questions(self):
        # A slope of no cells: the table is shown with the description before anything divides by the radius.
        files = {"S.DAT": b"0,10,100,110\r\n"}
        for shape in ("0", "4", "255"):
            with self.subTest(shape=shape):
                run = h.Run(to_name("s.dat") + "y\nn\nn\nn\ny\n" + shape + "{Enter}\ny\n", files=files)
                asked = run.first_with("ARE THESE VALUES CORRECT")
                self.assertEqual([asked.row(r).strip() for r in (13, 15)], ["", ""])
                self.assertEqual(run.last.row(2).rstrip()[-55:],
                                 " 0 LB. DISK SHAPED ROCK: DIAMETER = 0 FT. X 0 FT. THICK")

    def test_entries_refuse_what_is_not_a_number(self):
        run = self.shape_run("x{Enter}\n40000{Enter}\n3{Enter}\n2{Enter}\ny\n")
        sc = run.first_with("Overflow")
        self.assertEqual(sc.row(9).rstrip(), "    1 = Disk,  2 = Cylinder,  3 = Sphere     SHAPE = ? x")
        self.assertEqual(sc.row(10).rstrip(), "Redo from start")
        self.assertEqual(sc.row(11).rstrip(), "1 = Disk,  2 = Cylinder,  3 = Sphere     SHAPE = ? 40000")
        self.assertEqual(sc.row(12).rstrip(), "Overflow")
        self.assertEqual(sc.row(13).rstrip(), "Redo from start")
        self.assertEqual(run.last.row(2)[36:76], SPHERE_2FT)

    def test_any_key_but_y_on_the_defaults_leads_to_the_sphere_question(self):
        for key in ("N", "{Enter}", "{F1}", "1"):
            with self.subTest(key=key):
                run = h.Run(to_name("s.dat") + key + "\n2{Enter}\n", files=self.FILES)
                q = run.first_with("ENTER DIAMETER OF THE ROCK")
                self.assertEqual(sum(1 for r in q.rows if r.strip()), 1)
                self.assertEqual(run.last.row(2)[36:76], SPHERE_2FT)


if __name__ == "__main__":
    h.main(__name__)
