#!/usr/bin/env python3
"""Makes slope data files through the interactive program's menu, headless, and checks the files written.

Usage: create_file_check.py ROCKSIM SCRIPT_DIR

Each script in SCRIPT_DIR runs in a fresh folder; the files it leaves there (besides DISSAT.DAT) are
compared byte for byte with the expected ones, and a few screens are looked for among the snapshots.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from checks import check, finish

exe = os.path.abspath(sys.argv[1])
scripts = os.path.abspath(sys.argv[2])


class Run:
    def __init__(self, script):
        self.work = tempfile.mkdtemp(prefix="create-file-")
        snaps = os.path.join(self.work, ".snaps")
        os.makedirs(snaps)
        p = subprocess.run([exe, "--headless", os.path.join(scripts, script), "--snapshots", snaps],
                           cwd=self.work, capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        self.status, self.stderr = p.returncode, p.stderr.decode(errors="replace")
        self.files = {}
        for n in sorted(os.listdir(self.work)):
            path = os.path.join(self.work, n)
            if n != "DISSAT.DAT" and os.path.isfile(path):
                self.files[n] = open(path, "rb").read()
        # Each snapshot: its 25 text rows and the line "cursor ROW,COL on|off" of its .attr file.
        self.shots = []
        for n in sorted(f for f in os.listdir(snaps) if re.fullmatch(r"\d{4}\.txt", f)):
            rows = open(os.path.join(snaps, n), encoding="utf-8").read().split("\n")[:25]
            head = open(os.path.join(snaps, n[:4] + ".attr"), encoding="utf-8").readline()
            cursor = re.search(r"cursor (\d+),(\d+) (on|off)", head)
            self.shots.append((rows, (int(cursor[1]), int(cursor[2]), cursor[3]) if cursor else None))
        shutil.rmtree(self.work)

    def text_at(self, rows, row, col, text):
        return rows[row - 1][col - 1:col - 1 + len(text)] == text

    def first_shot(self, row, col, text, start=0):
        """Index of the first snapshot from `start` on with `text` at (row, col), or -1."""
        for k in range(start, len(self.shots)):
            if self.text_at(self.shots[k][0], row, col, text):
                return k
        return -1


MENU = (22, 25, "PRESS NUMBER OF YOUR SELECTION")
WARNING = (17, 15, "HAS THIS VITAL INFORMATION BEEN DETERMINED (Y/N) ?")


def expect_files(name, run, expected):
    check(f"{name}: files written", run.files == expected,
          f"got {run.files!r}, expected {expected!r}")


def back_at_menu(name, run, after):
    k = run.first_shot(*after)
    check(f"{name}: the dialog was shown", k >= 0)
    check(f"{name}: the menu follows the dialog", k >= 0 and run.first_shot(*MENU, start=k + 1) > k)


# A whole file: two cells with fractions, an empty location; the menu afterwards and Quit.
r = Run("two_cells.script")
check("two_cells: Quit from the menu ends the program", r.status == 0, f"status {r.status} {r.stderr}")
expect_files("two_cells", r, {"VELD.DAT": b"2,120,105,110\r\n1,.5,.85,.35,0,100,12.5,80.25\r\n"
                                           b"2,1.5,.8,.3,12.5,80.25,150,-2\r\n\"UNKNOWN\"\r\n"})
back_at_menu("two_cells", r, (2, 24, "INPUT DATA FOR CELL NUMBER "))
k = r.first_shot(12, 5, "4.  Starting X Coordinate = PREVIOUS CELL'S ENDING X COORDINATE = 12.5 ")
check("two_cells: cell 2 starts at 12.5", k >= 0 and r.text_at(r.shots[k][0], 2, 52, " 2 "))

# N on the header question: only what was typed the second time is written.
r = Run("header_again.script")
expect_files("header_again", r, {"SECOND.DAT": b"1,60,10,20\r\n1,1,.8,.3,0,25,70,5\r\n\"NEW PLACE\"\r\n"})

# N on a cell screen: that cell again, the one before kept.
r = Run("cell_again.script")
expect_files("cell_again", r, {"AGAIN.DAT": b"2,30,85,90\r\n1,.5,.85,.35,0,80,20,60\r\n"
                                            b"2,1,.75,.25,20,60,100,10\r\n\"Ridge\"\r\n"})

# The location editor's refused keys, Backspace in the empty field, a name in small letters.
r = Run("location_keys.script")
expect_files("location_keys", r, {"quiet.dat": b"0,10,15,20\r\n\"Big Bend\"\r\n"})
editing = [s for s in r.shots if s[0][11].rstrip() == "     Big Bend"]
check("location_keys: the field shows the text typed, nothing else", len(editing) >= 1)
check("location_keys: the cursor stands after it", bool(editing) and editing[0][1] == (12, 14, "on"),
      str(editing[0][1]) if editing else "")

# A folder that does not exist: the bad-file-name screen, then the file under the good name.
r = Run("bad_name.script")
expect_files("bad_name", r, {"GOOD.DAT": b"0,5,7,6\r\n\"UNKNOWN\"\r\n"})
k = r.first_shot(10, 20, "BAD FILE NAME,   PLEASE RENAME FILE.")
check("bad_name: the bad-file-name screen", k >= 0 and r.text_at(r.shots[k][0], 12, 23, "FILENAME: ? "))
k = r.first_shot(8, 34, "GOOD.DAT")
check("bad_name: the new name to confirm", k >= 0 and r.text_at(r.shots[k][0], 12, 28, "IS THIS CORRECT (Y/N) ?"))
back_at_menu("bad_name", r, (10, 20, "BAD FILE NAME,   PLEASE RENAME FILE."))

# A file made here is read by the run set-up and run.
r = Run("make_and_run.script")
expect_files("make_and_run", r, {"cut.dat": b"3,50,105,110\r\n1,.5,.85,.35,0,100,20,80\r\n"
                                            b"2,.5,.85,.35,20,80,60,50.5\r\n3,1.5,.8,.3,60,49.5,150,40\r\n"
                                            b"\"Test cut, km 4\"\r\n"})
check("make_and_run: the program runs on until the script ends", r.status == 3, f"status {r.status} {r.stderr}")
table = [s for s in r.shots if any("LOCATION: Test cut, km 4" in row for row in s[0])]
check("make_and_run: the slope table shows the file's location", len(table) >= 1)
check("make_and_run: and its start zone, lowermost first",
      bool(table) and any("105  TO  110" in row for row in table[0][0]))
check("make_and_run: no error screen", not any("PROBLEM" in row for s in r.shots for row in s[0]))
check("make_and_run: the run went past the slope table", bool(table) and table[-1] is not r.shots[-1])

# N on the warning screen: the menu again, nothing written.
r = Run("declined.script")
check("declined: Quit from the menu ends the program", r.status == 0, f"status {r.status} {r.stderr}")
expect_files("declined", r, {})
back_at_menu("declined", r, WARNING)

finish("slope file creation")
