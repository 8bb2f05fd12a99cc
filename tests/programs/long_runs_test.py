"""Runs of 32767 rocks down a 600 ft slope: through rocksim headless, with and without animation, and through
rocksim_batch. A slope on which the rocks roll finishes with every figure in its range, the interactive
program showing the engine's figures; a slope on which they bounce passes a cell's 16-bit exitHeightSum and
ends with error 6 on the error screen, the sum having reached 32767 and not wrapped.

    long_runs_test.py ROCKSIM ROCKSIM_BATCH
"""
import contextlib
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import shell_harness as h

BATCH = None

ROCKS = 32767
# 32767 rocks and a 2 ft sphere through the change dialog, then the space bar under the slope table.
SET_UP = "y\ny\n32767{Enter}\nn\nn\ny\n3{Enter}\n2{Enter}\ny\n{Space}\n"
# The end-of-run prompt, the result pages, the results menu's return to the main menu, and Quit.
RESULTS_AND_QUIT = "{Space}\n" * 8 + "3\n4\n"


def long_slope(roughness, normal, drop):
    """30 cells of 20 ft, each `drop` ft lower; rocks released 2 ft above the top, measured at X 300."""
    lines = ["30,300,502,502"]
    for i in range(30):
        lines.append(f"{i + 1},{roughness},.85,{normal},{20 * i},{500 - drop * i},{20 * (i + 1)},{500 - drop * (i + 1)}")
    lines.append('"LONG RUN"')
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


ROLLING = long_slope(".3", ".05", 10)   # the rocks roll: bounce heights of 0 or 1 ft
BOUNCING = long_slope(".2", ".2", 14)   # they bounce: rock 13753 takes cell 30's exitHeightSum past 32767
FIRST_FAILING_ROCK = 13753


@contextlib.contextmanager
def no_time_limit():
    """An animated run of 32767 rocks takes longer than the harness's time limit (most of all when built
    with the sanitizers); ctest's own limit still holds."""
    real_run = subprocess.run

    def run(*args, **kwargs):
        kwargs["timeout"] = None
        return real_run(*args, **kwargs)

    h.subprocess.run = run
    try:
        yield
    finally:
        h.subprocess.run = real_run


def batch(data, rocks, json_out=True):
    work = tempfile.mkdtemp(prefix="rocksim-long-")
    h._folders.append(work)
    with open(os.path.join(work, "SLOPE.DAT"), "wb") as f:
        f.write(data)
    args = [BATCH, "SLOPE.DAT", "--diameter", "2", "--rocks", str(rocks)] + (["--json"] if json_out else [])
    return subprocess.run(args, cwd=work, capture_output=True, text=True, timeout=600)


LABELS = {"MAXIMUM VELOCITY": "speedMax", "AVERAGE VELOCITY": "averageSpeed", "MIMIMUM VELOCITY": "speedMin",
          "MINIMUM VELOCITY": "speedMin", "STANDARD DEVIATION (VELOCITY)": "deviation",
          "AVERAGE BOUNCE HEIGHT": "averageHeight", "MAXIMUM BOUNCE HEIGHT": "heightMax",
          "MAXIMUM KINETIC ENERGY": "energy"}
FIGURE = re.compile(r"(" + "|".join(re.escape(k) for k in LABELS) + r") *= *(-?\d+)")
STOP_ROW = re.compile(r"(\d+) FT\. TO +(\d+) FT\. +(\d+)")


def figures(text):
    return {LABELS[m.group(1)]: int(m.group(2)) for m in FIGURE.finditer(text)}


def stop_rows(text):
    return [tuple(int(g) for g in m.groups()) for m in STOP_ROW.finditer(text)]


class EngineOnly(unittest.TestCase):
    def test_rolling_rocks_finish_with_every_figure_in_range(self):
        p = batch(ROLLING, ROCKS)
        self.assertEqual(p.returncode, 0, p.stderr)
        doc = json.loads(p.stdout)
        run = doc["runs"][0]
        a = run["analysis"]
        self.assertTrue(0 < a["passCount"] <= ROCKS)
        self.assertEqual(sum(a["heightHistogram"]), a["passCount"])
        self.assertEqual(sum(a["speedHistogram"]), a["passCount"])
        self.assertTrue(a["speedMin"] <= a["speedMax"] <= 150)
        self.assertTrue(a["heightMax"] <= 100)
        self.assertTrue(-32768 <= a["heightSum"] <= 32767)
        for c in run["cells"]:
            self.assertTrue(0 <= c["exitCount"] <= ROCKS)
            self.assertTrue(-32768 <= c["exitHeightSum"] <= 32767)
        # every rock either stopped or left the last cell
        self.assertEqual(sum(run["stops"]) + run["cells"][-1]["exitCount"], ROCKS)
        self.assertEqual(len(run["path"]["heightMax"]), 63)

    def test_bouncing_rocks_reach_the_limit_of_a_sum_then_fail_with_error_6(self):
        p = batch(BOUNCING, FIRST_FAILING_ROCK - 1)
        self.assertEqual(p.returncode, 0, p.stderr)
        cells = json.loads(p.stdout)["runs"][0]["cells"]
        self.assertEqual(cells[29]["exitHeightSum"], 32767)
        for rocks in (FIRST_FAILING_ROCK, ROCKS):
            with self.subTest(rocks=rocks):
                p = batch(BOUNCING, rocks, json_out=False)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(p.stderr.strip(), "rocksim_batch: error 6: Overflow")


class Interactive(unittest.TestCase):
    def run_program(self, menu_choice, data):
        script = h.START_EGA + menu_choice + "\nlong.dat{Enter}\n" + SET_UP + RESULTS_AND_QUIT
        with no_time_limit():
            return h.Run(script, files={"LONG.DAT": data})

    def test_rolling_rocks_finish_and_the_pages_show_the_engines_figures(self):
        expected = batch(ROLLING, ROCKS, json_out=False)
        self.assertEqual(expected.returncode, 0, expected.stderr)
        want = figures(expected.stdout)
        self.assertEqual(len(set(want)), 7, expected.stdout)
        for choice, name in (("2", "without animation"), ("1", "with animation")):
            with self.subTest(run=name):
                run = self.run_program(choice, ROLLING)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertFalse(any(sc.contains("!!! PROBLEM !!!") for sc in run.screens))
                summary = run.first_with("ANALYSIS POINT X =")
                got = figures(str(summary))
                self.assertEqual(got, want)
                self.assertTrue(got["speedMin"] <= got["averageSpeed"] <= got["speedMax"] <= 150)
                self.assertTrue(got["averageHeight"] <= got["heightMax"] <= 100)
                stops = run.first_with("ROCKS STOPPED")
                self.assertEqual(stop_rows(str(stops)), stop_rows(expected.stdout))

    def test_bouncing_rocks_end_on_the_error_screen_with_error_6(self):
        for choice, name in (("2", "without animation"), ("1", "with animation")):
            with self.subTest(run=name):
                run = self.run_program(choice, BOUNCING)
                sc = run.last
                self.assertEqual(sc.at(2, 33, 15), "!!! PROBLEM !!!", str(sc))
                self.assertEqual(sc.at(5, 30, 18), "FILENAME: LONG.DAT")
                self.assertEqual(sc.row(14)[36:].strip(), "6")
                self.assertTrue(sc.header.startswith("mode text80 "), sc.header)
                self.assertEqual(run.status, 3)  # waiting there for R or D when the script ran out


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(2))
    h.main(__name__)
