#!/usr/bin/env python3
"""rocksim_study from outside: its figures against rocksim_batch's for the same runs, the exit statuses and
messages, refusal to mix into a database, --overwrite and --resume, Ctrl+C, progress, shards and merge,
export.

    study_test.py ROCKSIM_STUDY ROCKSIM_BATCH EXAMPLES_DIR
"""
import collections
import csv
import json
import math
import os
import pty
import re
import select
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest

STUDY = BATCH = EXAMPLES = None
# The tables whose content the study alone fixes: every table but study (the command line, the times) and
# timings, as the database itself lists them, so that a new table is compared without a word here.
NOT_CONTENT = ("study", "timings")


def content_tables(db):
    con = sqlite3.connect(db)
    try:
        names = [r[0] for r in con.execute("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")]
    finally:
        con.close()
    return [n for n in names if n not in NOT_CONTENT]


def f32(v):
    """A value as the single it was stored from."""
    return struct.unpack("f", struct.pack("f", v))[0]


def cint(v):
    """CINT: nearest, halves to even (Python's round)."""
    return int(round(v))


def content(db):
    """Every row of the study's own tables, in key order."""
    con = sqlite3.connect(db)
    try:
        def key(t):
            pk = sorted((r[5], r[1]) for r in con.execute(f"PRAGMA table_info({t})") if r[5] > 0)
            return ", ".join(name for _, name in pk)
        return {t: con.execute(f"SELECT * FROM {t} ORDER BY {key(t) or 'rowid'}").fetchall() for t in content_tables(db)}
    finally:
        con.close()


def query(db, sql, *args):
    con = sqlite3.connect(db)
    try:
        return con.execute(sql, args).fetchall()
    finally:
        con.close()


# A benched highway cut with a 20 ft ditch (its analysis position at the ditch's far edge).
CUT12A = ("7,86,111,115\r\n1,1,.8,.3,0,110,15,95\r\n2,.5,.85,.35,15,95,30,40\r\n3,1,.8,.3,30,40,40,39\r\n"
          "4,.5,.85,.35,40,39,50,0\r\n5,.3,.7,.2,50,0,70,0\r\n6,.3,.7,.2,70,0,86,4\r\n7,0,.9,.4,86,4,130,4\r\n"
          "\"I-12 CUT STA 104+50, BENCHED FACE, 20FT DITCH\"\r\n")


class StudyTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="study-")
        for name in ("THREE.DAT", "DITCH.DAT", "BENCH.DAT"):
            shutil.copy(os.path.join(EXAMPLES, name), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", newline="") as f:
            f.write(text)
        return self.path(name)

    def study(self, *args, timeout=600, **kw):
        return subprocess.run([STUDY] + [str(a) for a in args], capture_output=True, text=True, timeout=timeout, **kw)

    def batch(self, *args):
        p = subprocess.run([BATCH] + [str(a) for a in args] + ["--json"], capture_output=True, text=True, timeout=600)
        return json.loads(p.stdout)

    # -- the figures -------------------------------------------------------------------------------------------

    def test_every_run_gives_the_figures_of_the_batch_runner(self):
        """Each run of each case against rocksim_batch SLOPE --seed S --rocks N with the case's rock: the analysis
        row, the passes at the analysis position, the stopping places per 10-ft interval."""
        self.write("s.toml", """
slopes = ["THREE.DAT", "DITCH.DAT"]
rocks = 60
runs = 2
seed = 16777215
start_velocity = [2, -0.5]
collectors = [75.5]
[[rock]]
shape = "sphere"
diameter = [1, 2.5]
[[rock]]
shape = "cylinder"
diameter = 2
length = 3
density = 150
[[rock]]
shape = "disk"
diameter = 3
thickness = 0.7
""")
        p = self.study("run", self.path("s.toml"), "--db", self.path("s.sqlite"), "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, "")
        db = self.path("s.sqlite")
        cases = query(db, "SELECT case_id, slope, shape, diameter_ft, length_ft, thickness_ft, density_pcf, weight_lb FROM cases")
        self.assertEqual(len(cases), 8)
        compared = belowSeen = 0
        for case_id, slope, shape, diameter, length, thickness, density, weight in cases:
            rock = ["--shape", shape, "--diameter", repr(f32(diameter)), "--density", density, "--vx", 2, "--vy", -0.5]
            if length is not None:
                rock += ["--length", int(length)]
            if thickness is not None:
                rock += ["--thickness", repr(f32(thickness))]
            for run_id, run_index, seed, status in query(
                    db, "SELECT run_id, run_index, seed, status FROM runs WHERE case_id = ? ORDER BY run_index", case_id):
                self.assertEqual(seed, (16777215 + run_index) % 2 ** 24)
                d = self.batch(self.path(slope), "--seed", seed, "--rocks", 60, *rock)
                self.assertEqual(d["rock"]["weight"], weight)
                where = f"{slope} {shape} {diameter} run {run_index}"
                if d["error"]:
                    self.assertEqual(status, "error", where)
                    continue
                self.assertEqual(status, "done", where)
                a, s = d["runs"][0]["analysis"], d["runs"][0]["summary"]
                row = query(db, "SELECT pass_count, speed_max_fps, speed_min_fps, average_speed_fps, speed_deviation_fps,"
                                " height_max_ft, average_height_ft, kinetic_energy_max_ftlb, capture_error FROM analysis"
                                " WHERE run_id = ?", run_id)[0]
                if a["passCount"] == 0:
                    self.assertEqual(row, (0,) + (None,) * 8, where)
                else:
                    self.assertEqual(row[:3], (a["passCount"], a["speedMax"], a["speedMin"]), where)
                    self.assertEqual((f32(row[3]), f32(row[4])), (f32(s["averageSpeed"]), f32(s["speedDeviation"])), where)
                    self.assertEqual(row[5:7], (a["heightMax"], s["averageHeight"]), where)
                    self.assertEqual(f32(row[7]), f32(s["kineticEnergyMax"]), where)
                    self.assertIsNone(row[8])
                # The collector at the analysis position counts the same rocks where they really are: only the
                # analysis measurements below the surface line (a step that met the ground first) may differ.
                ax = query(db, "SELECT analysis_x_ft FROM cases WHERE case_id = ?", case_id)[0][0]
                below = query(db, "SELECT analysis_below_surface FROM runs WHERE run_id = ?", run_id)[0][0]
                speeds = [r[0] for r in query(db, "SELECT speed_fps FROM passes WHERE run_id = ? AND collector_x_ft = ?",
                                              run_id, ax)]
                self.assertLessEqual(abs(len(speeds) - a["passCount"]), below, where)
                faithful = collections.Counter(v for v, n in enumerate(a["speedHistogram"]) for _ in range(n))
                true = collections.Counter(cint(v) for v in speeds)
                differing = sum(((faithful - true) + (true - faithful)).values())
                self.assertLessEqual(differing, 2 * below, where)
                belowSeen += below > 0
                # Stopping places, per 10-ft interval.
                stops = [0] * len(d["runs"][0]["stops"])
                for (x,) in query(db, "SELECT x_ft FROM stops WHERE run_id = ? AND outcome = 'stopped'", run_id):
                    stops[math.floor(f32(x) / 10)] += 1
                self.assertEqual(stops, d["runs"][0]["stops"], where)
                ended = query(db, "SELECT count(*) FROM stops WHERE run_id = ?", run_id)[0][0]
                self.assertEqual(ended, 60, where)
                compared += 1
        self.assertGreater(compared, 10)
        self.assertGreater(belowSeen, 0)

    def test_ditch_and_fence_design_agree_with_the_stops_and_passes(self):
        """The retention, catchment and fence_design tables of a small study, worked again here from the stops
        and passes alone: the share of the rocks reaching the toe stopped within each distance of it, the
        widths at the nearest rank, the first impacts, and the fence design with the default factors."""
        self.write("CUT12A.DAT", CUT12A)
        self.write("s.toml", """
rocks = 300
runs = 2
seed = 1236
[[slope]]
file = "DITCH.DAT"
toe = 150
collectors = [{name = "fence", x = 140, role = "fence"}, {name = "ditch", x = 170, role = "ditch_edge"}]
[[slope]]
file = "CUT12A.DAT"
toe = 50
ditch_edge = 70
collectors = [{name = "bench fence", x = 45, role = "fence"}]
[[rock]]
shape = "sphere"
diameter = [1, 2]
""")
        p = self.study("run", self.path("s.toml"), "--db", self.path("s.sqlite"), "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)
        db = self.path("s.sqlite")
        cases = query(db, "SELECT case_id, toe_x_ft, ditch_edge_x_ft, last_x_ft, radius_ft, mass_slug FROM cases")
        self.assertEqual(len(cases), 4)

        def rank(values, p):
            values = sorted(values)
            return values[max(1, -(-p * len(values) // 100)) - 1]

        fences = 0
        for case_id, toe, edge, last, radius, mass in cases:
            stops = query(db, "SELECT outcome, x_ft, first_impact_x_ft FROM stops WHERE case_id = ?", case_id)
            self.assertEqual(len(stops), 600)
            reaching = [(o, x, i) for o, x, i in stops if o == "left" or x >= toe]
            rest = [math.inf if o == "left" else x - toe for o, x, _ in reaching]
            k = query(db, "SELECT rocks, reaching_toe, left_slope, retained_at_ditch_edge_pct, w50_ft, w90_ft,"
                          " w95_ft, w99_ft, impact_p50_ft, impact_p90_ft, impact_max_ft FROM catchment"
                          " WHERE case_id = ?", case_id)[0]
            self.assertEqual(k[:3], (600, len(reaching), sum(o == "left" for o, _, _ in reaching)))
            self.assertGreater(len(reaching), 0)
            self.assertAlmostEqual(k[3], 100 * sum(d <= edge - toe for d in rest) / len(reaching))
            for got, pct in zip(k[4:8], (50, 90, 95, 99)):
                want = rank(rest, pct)
                self.assertEqual(got, None if want == math.inf else want, (case_id, pct))
            impacts = [math.inf if i is None else max(i - toe, 0) for _, _, i in reaching]
            for got, want in zip(k[8:], (rank(impacts, 50), rank(impacts, 90), max(impacts))):
                self.assertEqual(got, None if want == math.inf else want)
            curve = query(db, "SELECT distance_ft, retained_pct FROM retention WHERE case_id = ? ORDER BY distance_ft",
                          case_id)
            self.assertEqual([d for d, _ in curve], list(range(0, int(last - toe) + 1)))
            for d, pct in curve:
                self.assertAlmostEqual(pct, 100 * sum(r <= d for r in rest) / len(reaching))

            for x, name in query(db, "SELECT collector_x_ft, name FROM collectors WHERE case_id = ? AND role = 'fence'",
                                 case_id):
                passes = query(db, "SELECT speed_fps, bounce_height_ft, kinetic_energy_ftlb, translational_energy_ftlb"
                                   " FROM passes WHERE case_id = ? AND collector_x_ft = ?", case_id, x)
                f = query(db, "SELECT name, passes, speed_fps, height_centre_ft, energy_p95_ftlb, design_speed_ms,"
                              " design_mass_kg, design_energy_kj, design_height_m, mel_class, nominal_height_m"
                              " FROM fence_design WHERE case_id = ? AND collector_x_ft = ?", case_id, x)
                if not passes:
                    self.assertEqual(f, [])
                    continue
                fences += 1
                f = f[0]
                v95 = rank([v for v, _, _, _ in passes], 95)
                h95 = rank([h + radius for _, h, _, _ in passes], 95)
                vd = v95 * 0.3048 * 1.10 * 1.10
                md = mass * 14.593902937206364 * 1.10
                ed = 0.5 * md * vd * vd / 1000
                hd = h95 * 0.3048 * 1.21 + 0.5
                self.assertEqual(f[:4], (name, len(passes), v95, h95))
                self.assertEqual(f[4], rank([e for _, _, e, _ in passes], 95))
                for got, want in zip(f[5:9], (vd, md, ed, hd)):
                    self.assertAlmostEqual(got, want, places=9)
                mel = next(c for c, e in enumerate((100, 250, 500, 1000, 1500, 2000, 3000, 4500, math.inf))
                           if e >= 1.2 * ed)
                self.assertEqual(f[9], mel)
                self.assertEqual(f[10], math.ceil(hd * 2) / 2)
                # Heights are never below the surface line; the energy's parts add up.
                self.assertTrue(all(h >= 0 for _, h, _, _ in passes))
                self.assertTrue(all(t <= e for _, _, e, t in passes))
        self.assertGreater(fences, 1)
        summary = query(db, "SELECT case_id, reaching_toe_pct, w95_ft, fence, v95_fps FROM design_summary")
        self.assertGreaterEqual(len(summary), 4)

    def test_a_run_time_error_is_recorded_and_the_study_goes_on(self):
        """A cell with a normal coefficient of 0 divides by zero at the first rebound on it (error 11)."""
        self.write("ZERO.DAT", '2,30,105,110\r\n1,.5,.85,.35,0,100,20,80\r\n2,.5,.85,0,20,80,60,50\r\n"ZERO"\r\n')
        self.write("s.toml", 'slopes = ["ZERO.DAT", "THREE.DAT"]\nrocks = 10\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        p = self.study("run", self.path("s.toml"), "--db", self.path("s.sqlite"))
        self.assertEqual(p.returncode, 0, p.stderr)
        d = self.batch(self.path("ZERO.DAT"), "--rocks", 10, "--diameter", 2)
        rows = query(self.path("s.sqlite"), "SELECT c.slope, r.status, r.error_code, r.error_message, r.error_rock"
                                            " FROM runs r JOIN cases c USING(case_id) ORDER BY c.slope")
        self.assertEqual(rows[0][:2], ("THREE.DAT", "done"))
        self.assertEqual(rows[1], ("ZERO.DAT", "error", d["error"]["code"], d["error"]["message"], rows[1][4]))
        self.assertEqual(d["error"]["code"], 11)
        self.assertGreaterEqual(rows[1][4], 1)
        self.assertIn("1 run of this case stopped by an error", p.stderr)

    def test_a_failing_store_leaves_the_figures_empty_and_the_run_going(self):
        """Rocks released 200 ft above a level cell pass the analysis position far above 100 ft: the specified
        store (a histogram of 0..100 ft) would fail with error 9; the study keeps the run and every pass."""
        self.write("HIGH.DAT", '1,10,200,210\r\n1,.5,.85,.35,0,0,40,0\r\n"HIGH"\r\n')
        self.write("s.toml", 'slopes = ["HIGH.DAT"]\nrocks = 20\nstart_velocity = [20, 0]\n'
                             '[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        d = self.batch(self.path("HIGH.DAT"), "--rocks", 20, "--diameter", 2, "--vx", 20, "--vy", 0)
        self.assertEqual(d["error"]["code"], 9)
        p = self.study("run", self.path("s.toml"), "--db", self.path("s.sqlite"))
        self.assertEqual(p.returncode, 0, p.stderr)
        db = self.path("s.sqlite")
        self.assertEqual(query(db, "SELECT status, error_code FROM runs"), [("done", None)])
        self.assertEqual(query(db, "SELECT * FROM analysis"), [(1,) + (None,) * 8 + (9, None)])
        heights = [h for (h,) in query(db, "SELECT bounce_height_ft FROM passes WHERE collector_x_ft = 10")]
        self.assertEqual(len(heights), 20)
        self.assertTrue(all(h > 100 for h in heights), heights)
        self.assertEqual(query(db, "SELECT count(*) FROM stops")[0][0], 20)

    # -- the command line --------------------------------------------------------------------------------------

    def test_usage_and_study_file_errors_exit_2_and_write_nothing(self):
        good = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 5\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        bad = self.write("bad.toml", 'slopes = ["THREE.DAT"]\nrocks = 5\n[[rock]]\nshape = "sphere"\ndiameter = "big"\n')
        out = self.path("o.sqlite")
        cases = [
            ([], "subcommand"),
            (["run", good], "--db"),
            (["run", good, "--db", out, "--shard", "0/3"], "--shard"),
            (["run", good, "--db", out, "--shard", "4/3"], "--shard"),
            (["run", good, "--db", out, "--shard", "x"], "--shard"),
            (["run", good, "--db", out, "--jobs", "0"], "--jobs"),
            (["run", good, "--db", out, "--colour"], "--colour"),
            (["run", good, "--db", out, "--overwrite", "--resume"], "exclude"),
            (["run", bad, "--db", out], "bad.toml:5: rock[1].diameter: must be a number"),
            (["run", self.path("none.toml"), "--db", out], "none.toml"),
            (["export", out], "--csv"),
        ]
        for args, says in cases:
            p = self.study(*args)
            self.assertEqual(p.returncode, 2, (args, p.stderr))
            self.assertIn(says, p.stderr, args)
            self.assertFalse(os.path.exists(out), args)
        self.assertEqual(os.listdir(self.dir).count("o.sqlite.part"), 0)

    def test_an_existing_database_is_never_mixed_into_silently(self):
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 5\nruns = 3\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        first = content(db)
        p = self.study("run", s, "--db", db)
        self.assertEqual(p.returncode, 2)
        self.assertIn("already exists", p.stderr)
        self.assertEqual(content(db), first)
        # --resume with nothing missing runs nothing; --overwrite makes it again from nothing.
        self.assertEqual(self.study("run", s, "--db", db, "--resume", "--quiet").returncode, 0)
        self.assertEqual(content(db), first)
        self.assertEqual(self.study("run", s, "--db", db, "--overwrite", "--quiet").returncode, 0)
        self.assertEqual(content(db), first)
        # A changed study file, or another shard, is not resumed into.
        self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 6\nruns = 3\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        p = self.study("run", s, "--db", db, "--resume")
        self.assertEqual(p.returncode, 2)
        self.assertIn("changed", p.stderr)
        self.assertEqual(content(db), first)

    def test_the_database_does_not_depend_on_jobs_or_shards(self):
        s = self.write("s.toml", 'slopes = ["THREE.DAT", "DITCH.DAT"]\nrocks = 30\nruns = 5\ncollector_spacing = 10\n'
                                 'trajectories = 2\n[[rock]]\nshape = "sphere"\ndiameter = [1, 3]\n')
        one = self.path("one.sqlite")
        self.assertEqual(self.study("run", s, "--db", one, "--jobs", 1, "--quiet").returncode, 0)
        many = self.path("many.sqlite")
        self.assertEqual(self.study("run", s, "--db", many, "--jobs", 7, "--quiet").returncode, 0)
        self.assertEqual(content(one), content(many))
        whole = content(one)
        self.assertGreater(len(whole["paths"]), 0)
        self.assertEqual({r[0] for r in query(one, "SELECT DISTINCT r.run_index FROM paths JOIN runs r USING(run_id)")}, {0})
        self.assertEqual(query(one, "SELECT count(DISTINCT run_id || '.' || rock) FROM paths")[0][0], 4 * 2)

        shards = []
        for k in (1, 2, 3):
            shard = self.path(f"shard{k}.sqlite")
            p = self.study("run", s, "--db", shard, "--shard", f"{k}/3", "--quiet")
            self.assertEqual(p.returncode, 0, p.stderr)
            ids = [r[0] for r in query(shard, "SELECT run_id FROM runs")]
            self.assertTrue(ids and all((i - 1) % 3 == k - 1 for i in ids), ids)
            shards.append(shard)
        merged = self.path("merged.sqlite")
        p = self.study("merge", merged, *shards)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(content(merged), whole)
        # Merging into an existing file, a shard twice, or too few shards.
        self.assertEqual(self.study("merge", merged, *shards).returncode, 2)
        p = self.study("merge", self.path("twice.sqlite"), shards[0], shards[0])
        self.assertEqual(p.returncode, 1)
        self.assertIn("is in another of the databases too", p.stderr)
        self.assertFalse(os.path.exists(self.path("twice.sqlite")))
        p = self.study("merge", self.path("part.sqlite"), shards[0], shards[1])
        self.assertEqual(p.returncode, 1)
        self.assertIn("a shard is missing", p.stderr)

    def test_long_runs_leave_their_rows_through_scratch_files_and_land_whole(self):
        # A collector every foot makes tens of thousands of crossings a run: they leave the run's record in
        # pieces, through a scratch file beside the database that the writer copies whole. A scratch file a
        # killed study left is removed; files that only look alike stay.
        body = ('slopes = ["DITCH.DAT"]\nrocks = 200\nruns = 4\ncollector_spacing = 1\n'
                '[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        s = self.write("long.toml", 'record = "all"\n' + body)
        left, alike = self.path("one.sqlite.run-3.rows"), self.path("one.sqlite.run-x.rows")
        for name in (left, alike):
            with open(name, "w") as f:
                f.write("left over")
        dbs = {}
        for jobs in (1, 5):
            db = dbs[jobs] = self.path("one.sqlite" if jobs == 1 else "five.sqlite")
            p = self.study("run", s, "--db", db, "--jobs", jobs, "--quiet")
            self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(content(dbs[1]), content(dbs[5]))
        self.assertGreater(query(dbs[1], "SELECT min(passes_rows) FROM runs")[0][0], 20000)
        for table in ("passes", "paths"):
            # every row where its run says, in the runs' order
            located = query(dbs[1], f"SELECT count(*), min(p.run_id = r.run_id) FROM runs r JOIN {table} p"
                                    f" ON p.rowid BETWEEN r.{table}_rowid AND r.{table}_rowid + r.{table}_rows - 1")
            self.assertEqual(located, [(query(dbs[1], f"SELECT count(*) FROM {table}")[0][0], 1)], table)
            self.assertEqual(query(dbs[1], f"SELECT run_id FROM {table} ORDER BY rowid"),
                             sorted(query(dbs[1], f"SELECT run_id FROM {table}")), table)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.endswith(".rows")), ["one.sqlite.run-x.rows"])
        # The summaries are those of a study that keeps none of the rows.
        summary = self.path("summary.sqlite")
        p = self.study("run", self.write("summary.toml", 'record = "summary"\n' + body), "--db", summary, "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)
        for table in ("collector_summary", "runout"):
            self.assertEqual(content(summary)[table], content(dbs[1])[table], table)

    def test_every_record_level_gives_the_same_summaries_on_any_jobs_and_shards(self):
        def summary_tables(db):
            # The runs but for where their rows lie (which depends on the rows recorded), and the summaries.
            tables = {t: content(db)[t] for t in ("analysis", "collector_summary", "runout")}
            tables["runs"] = query(db, "SELECT run_id, case_id, run_index, seed, rocks, status, error_code, error_message,"
                                       " error_rock, rocks_released, analysis_below_surface FROM runs ORDER BY run_id")
            return tables

        base = ('slopes = ["THREE.DAT", "DITCH.DAT"]\nrocks = 40\nruns = 3\ncollector_spacing = 7\ntrajectories = 2\n'
                '[[rock]]\nshape = "sphere"\ndiameter = [1, 3]\n')
        summaries = {}
        for level in ("summary", "crossings", "all"):
            s = self.write(f"{level}.toml", f'record = "{level}"\n' + base)
            for jobs in (1, 6):
                db = self.path(f"{level}-{jobs}.sqlite")
                p = self.study("run", s, "--db", db, "--jobs", jobs, "--quiet")
                self.assertEqual(p.returncode, 0, p.stderr)
                summaries[level, jobs] = summary_tables(db)
            shards = [self.path(f"{level}-shard{k}.sqlite") for k in (1, 2, 3)]
            for k, shard in enumerate(shards, 1):
                p = self.study("run", s, "--db", shard, "--shard", f"{k}/3", "--quiet")
                self.assertEqual(p.returncode, 0, p.stderr)
            merged = self.path(f"{level}-merged.sqlite")
            p = self.study("merge", merged, *shards)
            self.assertEqual(p.returncode, 0, p.stderr)
            summaries[level, "merged"] = summary_tables(merged)
            rows = {t: query(db, f"SELECT count(*) FROM {t}")[0][0] for t in ("passes", "stops", "paths")}
            runs_with_paths = query(db, "SELECT count(DISTINCT run_id) FROM paths")[0][0]
            if level == "summary":
                # No crossings and no ends; the asked-for paths of run 0 stay; each shard holds whole cases.
                self.assertEqual((rows["passes"], rows["stops"]), (0, 0))
                self.assertEqual(runs_with_paths, 4)
                for shard in shards:
                    for (case, n) in query(shard, "SELECT case_id, count(*) FROM runs GROUP BY case_id"):
                        self.assertEqual(n, 3, f"case {case} split in {shard}")
            elif level == "crossings":
                self.assertEqual(rows["stops"], 4 * 3 * 40)
                self.assertEqual(runs_with_paths, 4)
            else:
                self.assertEqual(query(db, "SELECT count(DISTINCT run_id || '.' || rock) FROM paths")[0][0], 4 * 3 * 40)
        first = summaries["crossings", 1]
        self.assertGreater(len(first["collector_summary"]), 20)
        for key, got in summaries.items():
            self.assertEqual(got, first, key)

    def test_a_finished_database_is_one_self_contained_file(self):
        # The write-ahead log the runs are written through is folded back when a command ends: a database
        # copied on its own (as a shard's file is sent back from a cluster node) holds every row.
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 20\nruns = 4\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        shards = [self.path(f"part{k}.sqlite") for k in (1, 2)]
        for k, shard in enumerate(shards, 1):
            self.assertEqual(self.study("run", s, "--db", shard, "--shard", f"{k}/2", "--quiet").returncode, 0)
        merged = self.path("merged.sqlite")
        self.assertEqual(self.study("merge", merged, *shards).returncode, 0)
        resumed = shards[0]
        self.assertEqual(self.study("run", s, "--db", resumed, "--shard", "1/2", "--resume", "--quiet").returncode, 0)
        self.assertEqual(self.study("export", merged, "--csv", self.path("csv")).returncode, 0)
        self.assertEqual(self.study("report", merged, "--pdf", self.path("r.pdf")).returncode, 0)
        away = self.path("away")
        os.mkdir(away)
        for db in shards + [merged]:
            with open(db, "rb") as f:
                header = f.read(20)
            self.assertEqual(header[18:20], b"\x01\x01", f"{db} is left in write-ahead-log mode")
            for side in ("-wal", "-shm", "-journal"):
                self.assertFalse(os.path.exists(db + side), db + side)
            copy = shutil.copy(db, away)
            self.assertEqual(content(copy), content(db))
        self.assertEqual(len(query(os.path.join(away, "merged.sqlite"), "SELECT * FROM runs")), 4)

    def test_export_merge_and_report_leave_a_read_only_database_as_it_is(self):
        # A study's databases in a folder the user may only read (on read-only media, say): the commands that
        # read them work, and the files keep their bytes and times, with nothing made beside them. (Run as
        # root, the modes do not stop a write: the bytes, times and listing still show that none was made.)
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 20\nruns = 2\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        shelf = self.path("shelf")
        os.mkdir(shelf)
        dbs = [os.path.join(shelf, name) for name in ("whole.sqlite", "part1.sqlite", "part2.sqlite")]
        self.assertEqual(self.study("run", s, "--db", dbs[0], "--quiet").returncode, 0)
        for k, db in enumerate(dbs[1:], 1):
            self.assertEqual(self.study("run", s, "--db", db, "--shard", f"{k}/2", "--quiet").returncode, 0)
        past = time.time() - 3600  # an hour ago, so that a rewrite within the second shows too
        for db in dbs:
            os.utime(db, (past, past))
            os.chmod(db, 0o444)
        os.chmod(shelf, 0o555)
        try:
            before = {db: (open(db, "rb").read(), os.stat(db).st_mtime_ns) for db in dbs}
            listing = sorted(os.listdir(shelf))
            p = self.study("export", dbs[0], "--csv", self.path("csv"))
            self.assertEqual(p.returncode, 0, p.stderr)
            p = self.study("merge", self.path("merged.sqlite"), dbs[1], dbs[2])
            self.assertEqual(p.returncode, 0, p.stderr)
            p = self.study("report", dbs[0], "--pdf", self.path("r.pdf"))
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual({db: (open(db, "rb").read(), os.stat(db).st_mtime_ns) for db in dbs}, before)
            self.assertEqual(sorted(os.listdir(shelf)), listing)
        finally:
            os.chmod(shelf, 0o755)
        self.assertEqual(content(self.path("merged.sqlite")), content(dbs[0]))

    def test_the_study_records_when_it_started_and_ended(self):
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 5\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        db = self.path("s.sqlite")
        before = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 1))
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        after = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 1))
        info = dict(query(db, "SELECT key, value FROM study"))
        self.assertRegex(info["started_utc"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertTrue(before <= info["started_utc"] <= info["finished_utc"] <= after, info)
        self.assertEqual((info["start_velocity_x_fps"], info["start_velocity_y_fps"]), ("1", "-1"))
        self.assertEqual(query(db, "PRAGMA user_version"), [(6,)])
        self.assertEqual(info["schema"], "6")
        # A database of a version this program does not know is refused, saying so.
        con = sqlite3.connect(db)
        con.execute("PRAGMA user_version = 99")
        con.execute("UPDATE study SET value = '99' WHERE key = 'schema'")
        con.commit()
        con.close()
        for args in (["export", db, "--csv", self.path("csv")], ["report", db, "--pdf", self.path("r.pdf")],
                     ["run", s, "--db", db, "--resume"], ["upgrade", db, "--out", self.path("new.sqlite")]):
            p = self.study(*args)
            self.assertEqual(p.returncode, 1, args)
            self.assertIn("is a study database of schema version 99; this program reads version 6", p.stderr)

    def test_a_database_of_an_earlier_schema_is_read_and_can_be_upgraded(self):
        # Databases made by the programs of schema versions 1 to 5 (tests/studydb/old_schemas); version 1
        # stored the location's PC letters raw. Report and export read them through an upgraded copy, merge and
        # --resume refuse them naming `upgrade`, whose copy merge takes; the older file is only read.
        shutil.copy(os.path.join(EXAMPLES, "THREE.DAT"), self.path("NORD.DAT"))
        study_file = self.write("old.toml", 'title = "Old study"\nslopes = ["NORD.DAT"]\nrocks = 4\nruns = 2\n'
                                            'collectors = [30, 90]\ntrajectories = 1\n[[rock]]\nshape = "sphere"\n'
                                            'diameter = [1, 2]\n')
        old_schemas = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "studydb", "old_schemas")
        for version in (1, 2, 3, 4, 5):
            with self.subTest(version=version):
                old = self.path(f"v{version}.sqlite")
                with open(os.path.join(old_schemas, f"schema{version}.sql"), encoding="utf-8") as f:
                    con = sqlite3.connect(old)
                    con.executescript(f.read())
                    con.close()
                os.utime(old, ns=(1_000_000_000_000_000_000, 1_000_000_000_000_000_000))

                def state(name):
                    with open(name, "rb") as f:
                        return f.read(), os.stat(name).st_mtime_ns

                before = state(old)
                out = self.path(f"r{version}.pdf")
                p = self.study("report", old, "--pdf", out)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertTrue(state(out)[0].startswith(b"%PDF"))
                # Versions before 3 did not count the analysis figures below the surface: the copy's 0 is
                # not reported as a count.
                text = " ".join(subprocess.run(["pdftotext", out, "-"], capture_output=True, text=True).stdout.split())
                if version < 3:
                    self.assertIn(f"(schema version {version}) did not count how many lay below the surface line",
                                  text)
                    self.assertNotIn("0 lay below the surface line", text)
                else:
                    self.assertRegex(text, r"\d+ lay below the surface line")
                csv_dir = self.path(f"csv{version}")
                os.mkdir(csv_dir)
                p = self.study("export", old, "--csv", csv_dir)
                self.assertEqual(p.returncode, 0, p.stderr)
                with open(os.path.join(csv_dir, "cases.csv"), encoding="utf-8") as f:
                    self.assertEqual({r["location"] for r in csv.DictReader(f)}, {"C\u00f4te nord, 12\u00b0 slope"})
                with open(os.path.join(csv_dir, "passes.csv"), encoding="utf-8") as f:
                    self.assertEqual(len(list(csv.DictReader(f))), 27)
                for args in (["run", study_file, "--db", old, "--resume", "--quiet"],
                             ["merge", self.path(f"m{version}.sqlite"), old]):
                    p = self.study(*args)
                    self.assertEqual(p.returncode, 1, args)
                    self.assertIn(f"schema version {version}; this program reads version 6", p.stderr)
                    self.assertIn(f"rocksim_study upgrade {old} --out", p.stderr)
                new = self.path(f"n{version}.sqlite")
                p = self.study("upgrade", old, "--out", new)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(query(new, "PRAGMA user_version"), [(6,)])
                self.assertEqual(query(new, "SELECT value FROM study WHERE key = 'upgraded_from'"), [(str(version),)])
                # Upgrading again, over something, or a database of this version is refused.
                for args, says in ((["upgrade", old, "--out", new], "already exists"),
                                   (["upgrade", old, "--out", old], "is the database to upgrade"),
                                   (["upgrade", new, "--out", self.path("x.sqlite")], "nothing to upgrade")):
                    p = self.study(*args)
                    self.assertEqual(p.returncode, 2, args)
                    self.assertIn(says, p.stderr)
                self.assertEqual(self.study("merge", self.path(f"m{version}.sqlite"), new).returncode, 0)
                self.assertEqual(query(self.path(f"m{version}.sqlite"), "SELECT count(*) FROM passes"), [(27,)])
                p = self.study("run", study_file, "--db", new, "--resume", "--quiet")
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(f"upgraded from schema version {version}", p.stderr)
                self.assertEqual(state(old), before)
                self.assertFalse([n for n in os.listdir(self.dir) if n.startswith(f"v{version}.sqlite") and
                                  n != f"v{version}.sqlite"])

    def test_a_collector_at_either_end_of_the_slope_is_measured_and_one_beyond_is_reported(self):
        # THREE.DAT runs from x = 0 to 150 ft: both ends are on the slope; 150.5 and -1 are not.
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 20\ncollectors = [0, 150, 150.5, -1]\n'
                                 '[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        db = self.path("s.sqlite")
        p = self.study("run", s, "--db", db, "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)
        for x in ("150.5", "-1"):
            self.assertIn(f"THREE.DAT: collector at x = {x} ft is off the slope, which runs from x = 0 to 150 ft",
                          p.stderr)
        named = query(db, "SELECT collector_x_ft FROM collectors WHERE is_named = 1 ORDER BY 1")
        self.assertEqual(named, [(0.0,), (150.0,)])
        self.assertEqual(query(db, "SELECT collector_x_ft FROM collectors_off_slope ORDER BY 1"), [(-1.0,), (150.5,)])
        # Every rock released crosses the first x; the report shows both ends and names those off the slope.
        passed = query(db, "SELECT passes FROM collector_summary WHERE collector_x_ft = 0")
        self.assertEqual(passed, [(20,)])
        p = self.study("report", db, "--pdf", self.path("r.pdf"))
        self.assertEqual(p.returncode, 0, p.stderr)
        text = subprocess.run(["pdftotext", "-layout", self.path("r.pdf"), "-"], capture_output=True,
                              text=True).stdout
        squeezed = " ".join(text.split())
        self.assertIn("Collector at x = 0 ft", squeezed)
        self.assertIn("Collector at x = 150 ft", squeezed)
        self.assertIn("Off the slope x = -1 ft, 150.5 ft", squeezed)

    def test_design_positions_off_the_slope_are_warned_of_with_their_names_and_reported(self):
        # A [[slope]] table's fence and road edge beyond THREE.DAT's end (150 ft), and its toe too: each is
        # named on standard error with its role, kept with its name and role, and listed by the report; the
        # fence off the slope has no design values.
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 20\n'
                                 '[[slope]]\nfile = "THREE.DAT"\ntoe = 160\ncollectors = [{name = "net", x = 170, '
                                 'role = "fence"}, {name = "road", x = 200, role = "road_edge"}, {x = 100, '
                                 'role = "fence"}]\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        db = self.path("s.sqlite")
        p = self.study("run", s, "--db", db)
        self.assertEqual(p.returncode, 0, p.stderr)
        extent = "is off the slope, which runs from x = 0 to 150 ft"
        for line in (f'THREE.DAT: fence collector "net" at x = 170 ft {extent}: not measured there, no fence design',
                     f'THREE.DAT: road_edge collector "road" at x = 200 ft {extent}: not measured there',
                     f"THREE.DAT: toe at x = 160 ft {extent}: the ditch design takes it as given"):
            self.assertIn("rocksim_study: warning: " + line + "\n", p.stderr)
        self.assertNotIn("x = 100 ft is off", p.stderr)
        self.assertEqual(query(db, "SELECT collector_x_ft, name, role FROM collectors_off_slope ORDER BY 1"),
                         [(170.0, "net", "fence"), (200.0, "road", "road_edge")])
        self.assertEqual(query(db, "SELECT collector_x_ft FROM fence_design"), [(100.0,)])
        p = self.study("report", db, "--pdf", self.path("r.pdf"))
        self.assertEqual(p.returncode, 0, p.stderr)
        text = subprocess.run(["pdftotext", "-layout", self.path("r.pdf"), "-"], capture_output=True,
                              text=True).stdout
        squeezed = " ".join(text.split())
        self.assertIn("Off the slope x = 170 ft (fence \u201cnet\u201d), 200 ft (road_edge \u201croad\u201d)", squeezed)
        self.assertIn("a fence there has no design values", squeezed)

    def test_pc_letters_of_a_location_are_stored_as_utf8(self):
        # The creation dialog writes the PC's letters: "Côte nord 5°" is C 0x93 ... 0xF8 in the slope file.
        with open(self.path("THREE.DAT"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[-2] = b'"C\x93te nord 5\xf8"'
        with open(self.path("PC.DAT"), "wb") as f:
            f.write(b"\r\n".join(lines))
        s = self.write("s.toml", 'slopes = ["PC.DAT"]\nrocks = 5\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        self.assertEqual(query(db, "SELECT location FROM cases"), [("C\u00f4te nord 5\u00b0",)])
        self.assertEqual(self.study("export", db, "--csv", self.path("csv")).returncode, 0)
        with open(self.path("csv/cases.csv"), encoding="utf-8", newline="") as f:
            self.assertEqual(list(csv.DictReader(f))[0]["location"], "C\u00f4te nord 5\u00b0")
        p = self.study("report", db, "--pdf", self.path("r.pdf"))
        self.assertEqual(p.returncode, 0, p.stderr)
        # A database of an earlier version held the bytes raw: they read as the PC's letters.
        con = sqlite3.connect(db)
        con.execute("UPDATE cases SET location = CAST(X'43937465206E6F72642035F8' AS TEXT)")
        con.commit()
        con.close()
        p = self.study("report", db, "--pdf", self.path("r2.pdf"))
        self.assertEqual(p.returncode, 0, p.stderr)
        text = subprocess.run(["pdftotext", self.path("r2.pdf"), "-"], capture_output=True, text=True).stdout
        self.assertIn("C\u00f4te nord 5\u00b0", text)

    def test_ctrl_c_keeps_whole_runs_and_resume_runs_the_rest(self):
        s = self.write("s.toml", 'slopes = ["BENCH.DAT", "DITCH.DAT"]\nrocks = 2000\nruns = 12\ncollector_spacing = 5\n'
                                 '[[rock]]\nshape = "sphere"\ndiameter = [1, 2]\n')
        db = self.path("s.sqlite")
        proc = subprocess.Popen([STUDY, "run", s, "--db", db, "--jobs", "2"], stderr=subprocess.PIPE, text=True)
        # Wait for the first whole run in the database (the file appears with its cases first).
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(db) and query(db, "SELECT count(*) FROM runs")[0][0] > 0:
                break
            time.sleep(0.05)
        proc.send_signal(signal.SIGINT)
        err = proc.communicate(timeout=300)[1]
        self.assertEqual(proc.returncode, 1, err)
        self.assertIn("interrupted", err)
        self.assertIn("--resume", err)
        done = query(db, "SELECT count(*) FROM runs")[0][0]
        self.assertLess(done, 48)
        # Only whole runs: each recorded run has its analysis, its timing and an end for every rock.
        self.assertEqual(query(db, "SELECT count(*) FROM runs WHERE run_id NOT IN (SELECT run_id FROM timings)"
                                   " OR run_id NOT IN (SELECT run_id FROM analysis)")[0][0], 0)
        self.assertEqual(query(db, "SELECT count(*) FROM runs r WHERE (SELECT count(*) FROM stops s WHERE s.run_id = r.run_id)"
                                   " != r.rocks_released")[0][0], 0)
        p = self.study("run", s, "--db", db, "--resume", "--quiet")
        self.assertEqual(p.returncode, 0, p.stderr)
        fresh = self.path("fresh.sqlite")
        self.assertEqual(self.study("run", s, "--db", fresh, "--quiet").returncode, 0)
        self.assertEqual(content(db), content(fresh))

    def test_a_killed_study_holds_whole_runs_only_and_resume_finishes_it(self):
        # SIGKILL at moments spread over the study, each time resuming what the last one left: the database
        # is always sound and holds whole runs (whole cases when only summaries are recorded), with the
        # summaries of complete cases only; the last resume gives the database of an uninterrupted study.
        base = ('slopes = ["BENCH.DAT", "DITCH.DAT"]\nrocks = 1500\nruns = 6\ncollector_spacing = 2\n'
                'trajectories = 3\n[[rock]]\nshape = "sphere"\ndiameter = [1, 2]\n')
        for level in ("crossings", "summary"):
            s = self.write(f"{level}.toml", f'record = "{level}"\n' + base)
            db = self.path(f"{level}.sqlite")
            for delay in (0.1, 0.4, 0.8, 1.2, 1.6, 2.0, 2.5):
                args = [STUDY, "run", s, "--db", db, "--jobs", "4", "--quiet"]
                proc = subprocess.Popen(args + (["--resume"] if os.path.exists(db) else []), stderr=subprocess.PIPE)
                time.sleep(delay)
                proc.kill()
                proc.communicate(timeout=300)
                if not os.path.exists(db):
                    continue  # killed before its cases were in: nothing there yet
                with self.subTest(level=level, delay=delay):
                    self.assertEqual(query(db, "PRAGMA integrity_check"), [("ok",)])
                    self.assertEqual(query(db, "SELECT count(*) FROM runs WHERE run_id NOT IN (SELECT run_id FROM timings)"
                                               " OR run_id NOT IN (SELECT run_id FROM analysis)")[0][0], 0)
                    if level == "crossings":
                        self.assertEqual(query(db, "SELECT count(*) FROM runs r WHERE (SELECT count(*) FROM stops s"
                                                   " WHERE s.run_id = r.run_id) != r.rocks_released")[0][0], 0)
                    else:
                        self.assertEqual(query(db, "SELECT count(*) FROM (SELECT case_id FROM runs GROUP BY case_id"
                                                   " HAVING count(*) != 6)")[0][0], 0)
                    self.assertEqual(query(db, "SELECT count(*) FROM collector_summary WHERE case_id NOT IN"
                                               " (SELECT case_id FROM runs GROUP BY case_id HAVING count(*) = 6)")[0][0], 0)
            p = self.study("run", s, "--db", db, *(["--resume"] if os.path.exists(db) else []), "--quiet")
            self.assertEqual(p.returncode, 0, p.stderr)
            fresh = self.path(f"{level}-fresh.sqlite")
            self.assertEqual(self.study("run", s, "--db", fresh, "--quiet").returncode, 0)
            self.assertEqual(content(db), content(fresh), level)

    def test_progress_lines_bar_and_quiet(self):
        s = self.write("s.toml", 'slopes = ["THREE.DAT", "DITCH.DAT"]\nrocks = 20\nruns = 2\n[[rock]]\nshape = "sphere"\n'
                                 'diameter = 2\n')
        p = self.study("run", s, "--db", self.path("a.sqlite"), "--jobs", 1)
        self.assertEqual(p.stderr.splitlines(), [
            "case 1 done: DITCH.DAT, sphere 2 ft, 165 lb/ft3 (2 of 4 runs written)",
            "case 2 done: THREE.DAT, sphere 2 ft, 165 lb/ft3 (4 of 4 runs written)"])
        p = self.study("run", s, "--db", self.path("b.sqlite"), "--quiet")
        self.assertEqual((p.returncode, p.stderr), (0, ""))
        # On a terminal: a bar redrawn in place, ending with every run done.
        master, slave = pty.openpty()
        proc = subprocess.Popen([STUDY, "run", s, "--db", self.path("c.sqlite")], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        out = b""
        while True:
            r, _, _ = select.select([master], [], [], 120)
            if not r:
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        proc.wait(timeout=120)
        os.close(master)
        text = out.decode()
        self.assertEqual(proc.returncode, 0, text)
        self.assertIn("\r[", text)
        self.assertIn("] 4/4 runs", text)
        self.assertIn("rocks/s", text)
        self.assertIn("left", text)
        self.assertNotIn("case 1 done", text)

    def test_export_writes_every_table_as_csv(self):
        s = self.write("s.toml", 'title = "Cut, \\"three\\""\nslopes = ["THREE.DAT"]\nrocks = 10\nruns = 2\n'
                                 'collectors = [30, 90]\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        p = self.study("export", db, "--csv", self.path("csv"))
        self.assertEqual(p.returncode, 0, p.stderr)
        for t in content_tables(db) + list(NOT_CONTENT):
            with open(self.path(f"csv/{t}.csv"), newline="") as f:
                rows = list(csv.reader(f))
            header = [c[1] for c in sqlite3.connect(db).execute(f"PRAGMA table_info({t})")]
            self.assertEqual(rows[0], header, t)
            self.assertEqual(len(rows) - 1, query(db, f"SELECT count(*) FROM {t}")[0][0], t)
        with open(self.path("csv/study.csv"), newline="") as f:
            study = {r[0]: r[1] for r in list(csv.reader(f))[1:]}
        self.assertEqual(study["title"], 'Cut, "three"')
        with open(s) as f:
            self.assertEqual(study["study_text"], f.read())
        with open(self.path("csv/passes.csv"), newline="") as f:
            header, *rows = list(csv.reader(f))
        col = {name: i for i, name in enumerate(header)}
        values = {(int(r[col["run_id"]]), int(r[col["rock"]]), float(r[col["collector_x_ft"]])): float(r[col["speed_fps"]])
                  for r in rows}
        for run_id, rock, x, speed in query(db, "SELECT run_id, rock, collector_x_ft, speed_fps FROM passes"):
            self.assertEqual(values[(run_id, rock, x)], speed)
        self.assertEqual(self.study("export", self.path("none.sqlite"), "--csv", self.path("csv2")).returncode, 1)

    def test_export_writes_the_database_as_one_workbook(self):
        import openpyxl

        # A long study file: its text passes the 32,767 characters of a spreadsheet cell.
        comment = "# " + "\u00e9" * 40000 + "\n"
        s = self.write("s.toml", comment + 'title = "Cut, \\"three\\""\nslopes = ["THREE.DAT", "DITCH.DAT"]\n'
                                           'rocks = 10\nruns = 2\ncollectors = [30, 90]\ntrajectories = 1\n'
                                           '[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        out = self.write("s.xlsx", "an older file, replaced")
        before = set(os.listdir(self.dir))
        p = self.study("export", db, "--xlsx", out)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(set(os.listdir(self.dir)), before, "no temporary file is left")

        con = sqlite3.connect(db)
        tables = [r[0] for r in con.execute("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid")]
        views = [r[0] for r in con.execute("SELECT name FROM sqlite_schema WHERE type = 'view' ORDER BY rowid")]

        def rows_of(name):
            """The rows in the export's order: a table's by its key, a view's as it gives them."""
            pk = sorted((r[5], r[1]) for r in con.execute(f"PRAGMA table_info({name})") if r[5] > 0)
            order = " ORDER BY " + ", ".join(n for _, n in pk) if pk else ""
            q = con.execute(f"SELECT * FROM {name}{order}")
            return [d[0] for d in q.description], q.fetchall()

        def sheets_of(book, name):
            """The rows of a source's sheets, in order: "name", then "name (2)", ... each with the header."""
            names = [n for n in book.sheetnames if n == name or re.fullmatch(re.escape(name) + r" \(\d+\)", n)]
            header, rows = None, []
            for n in names:
                first, *rest = list(book[n].iter_rows(values_only=True))
                self.assertTrue(header in (None, first), n)
                header = first
                rows += rest
            return names, list(header), rows

        book = openpyxl.load_workbook(out, read_only=True)
        self.assertEqual(book.sheetnames[0], "design_summary")
        self.assertEqual(sorted(book.sheetnames), sorted(tables + views))
        # Units in the headers, spelled out.
        named = {"speed_fps": "speed (ft/s)", "speed_p95_fps": "speed p95 (ft/s)", "x_ft": "x (ft)",
                 "kinetic_energy_ftlb": "kinetic energy (ft lb)", "density_pcf": "density (lb/ft\u00b3)",
                 "spin_rad_s": "spin (rad/s)", "inertia_slug_ft2": "inertia (slug ft\u00b2)",
                 "mass_slug": "mass (slug)", "retained_pct": "retained (%)", "cpu_s": "cpu (s)",
                 "design_energy_kj": "design energy (kJ)", "mass_kg": "mass (kg)", "design_speed_ms": "design speed (m/s)",
                 "design_height_m": "design height (m)", "weight_lb": "weight (lb)", "case_id": "case id",
                 "fraction_beyond": "fraction beyond"}
        seen = {}
        for name in tables + views:
            columns, rows = rows_of(name)
            _, header, cells = sheets_of(book, name)
            self.assertEqual(len(header), len(columns), name)
            for column, text in zip(columns, header):
                seen[column] = text
                stem = text.split(" (")[0].replace(" ", "_")
                self.assertTrue(column == stem or column.startswith(stem + "_") and text.endswith(")"),
                                (name, column, text))
            self.assertEqual(len(cells), len(rows), name)
            for row, got in zip(rows, cells):
                for column, want, have in zip(columns, row, got):
                    if name == "study" and isinstance(want, str) and len(want) > 32767:
                        want = want[:32766] + "\u2026"  # a cell's most, marked as cut
                    # Numbers as numbers (an integer may come back as 3.0; a real to the 16 digits the sheet
                    # keeps), text as text, NULL as an empty cell.
                    if type(want) is float and type(have) in (int, float):
                        self.assertTrue(math.isclose(have, want, rel_tol=1e-15), (name, column, want, have))
                    else:
                        self.assertEqual((type(want) is str, want), (type(have) is str, have), (name, column))
        self.assertEqual({c: seen[c] for c in named}, named)
        # The workbook is dated by the study, not by the clock: the same database exports to the same bytes
        # (the ZIP entries' times have a resolution of two seconds, hence the wait).
        self.assertEqual(book.properties.created.isoformat() + "Z", dict(rows_of("study")[1])["finished_utc"])
        time.sleep(2.1)
        again = self.path("again.xlsx")
        self.assertEqual(self.study("export", db, "--xlsx", again).returncode, 0)
        with open(out, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read(), "two exports of one database differ")
        study_text = dict(rows_of("study")[1])["study_text"]
        self.assertGreater(len(study_text), 32767)
        book.close()

        # A smaller sheet size: the long tables go on over further sheets, their rows all there in order.
        split = self.path("split.xlsx")
        self.assertEqual(self.study("export", db, "--xlsx", split, "--sheet-rows", "7").returncode, 0)
        book = openpyxl.load_workbook(split, read_only=True)
        columns, rows = rows_of("passes")
        names, header, cells = sheets_of(book, "passes")
        self.assertEqual(names, ["passes"] + [f"passes ({k})" for k in range(2, len(names) + 1)])
        self.assertEqual(len(names), -(-len(rows) // 6))
        self.assertEqual([c[:4] for c in cells], [r[:4] for r in rows])  # run, case, rock, collector: the key
        at = book.sheetnames.index("passes")
        self.assertEqual(book.sheetnames[at:at + len(names)], names)
        self.assertTrue(all(len(n) <= 31 for n in book.sheetnames), book.sheetnames)
        book.close()
        con.close()

        # Refused, with nothing written: the database as the output, a sheet too small for a row, options of
        # the other form; a database that cannot be read leaves the older workbook as it was.
        with open(db, "rb") as f:
            data = f.read()
        for args, says in [(["--xlsx", db], "same file as the database"),
                           (["--xlsx", self.path("x.xlsx"), "--sheet-rows", "1"], "--sheet-rows"),
                           (["--csv", self.path("c"), "--sheet-rows", "9"], "--sheet-rows"),
                           (["--xlsx", self.path("x.xlsx"), "--bom"], "--bom")]:
            p = self.study("export", db, *args)
            self.assertEqual(p.returncode, 2, args)
            self.assertIn(says, p.stderr, args)
        with open(db, "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertFalse(os.path.exists(self.path("x.xlsx")))
        with open(split, "rb") as f:
            older = f.read()
        self.assertEqual(self.study("export", self.path("none.sqlite"), "--xlsx", split).returncode, 1)
        with open(split, "rb") as f:
            self.assertEqual(f.read(), older)

    # -- slopes made from a section ----------------------------------------------------------------------------

    def test_slope_writes_a_section_as_a_slope_file_the_batch_runner_runs(self):
        one = self.write("cut.toml", '[[section]]\nname = "cut"\nface_height = 60\nface_ratio = 0.25\n'
                                     'catchment_width = 30\ncatchment_slope = "6H:1V"\n')
        out = self.path("CUT.DAT")
        p = self.study("slope", one, "--dat", out)
        self.assertEqual(p.returncode, 0, p.stderr)
        # The same cells written by hand run the same rocks.
        hand = self.write("HAND.DAT", '2,45,61,61\r\n1,1,.85,.3,0,60,15,0\r\n2,.5,.75,.2,15,0,45,5\r\n"CUT"\r\n')
        made, written = (self.batch(f, "--diameter", 1, "--rocks", 30) for f in (out, hand))
        del made["slopeFile"], written["slopeFile"]
        self.assertEqual(made, written)
        # A vertical face is made 1 ft wide, and the program says so.
        many = self.write("many.toml", '[[section]]\nname = "g"\nface_height = [40, 60]\ncatchment_width = 40\n')
        p = self.study("slope", many, "--dat", out)
        self.assertEqual(p.returncode, 2)
        self.assertIn("choose one with --name", p.stderr)
        self.assertIn("g face_height=60", p.stderr)
        p = self.study("slope", many, "--dat", out, "--name", "g face_height=60")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("1 ft wide", p.stderr)
        with open(out, newline="") as f:
            self.assertEqual(f.read().split("\r\n")[1], "1,1,.85,.3,0,60,1,0")
        p = self.study("slope", many, "--list")
        self.assertEqual(p.stdout.splitlines()[0], "g face_height=40: 2 cells, toe at 1 ft, catchment edge at 41 ft")
        self.assertEqual(self.study("slope", many, "--dat", many, "--name", "g face_height=40").returncode, 2)

    # -- studies that draw values ------------------------------------------------------------------------------

    def test_a_study_drawing_per_rock_does_not_depend_on_jobs_or_shards(self):
        s = self.write("s.toml", """slopes = ["DITCH.DAT"]
rocks = 25
runs = 4
sample = "rock"
start_velocity = [{dist = "uniform", min = 0.5, max = 3}, 0]
[[vary]]
cells = 2
normal = {dist = "normal", mean = 0.2, sd = 0.03, min = 0.05, max = 0.5}
sample = "run"
[[section]]
name = "cut"
face_height = 40
face_ratio = [0, 0.5]
catchment_width = 30
catchment_slope = "6H:1V"
[[rock]]
shape = "sphere"
diameter = {dist = "choice", values = [1, 2, 3]}
""")
        one, many = self.path("one.sqlite"), self.path("many.sqlite")
        self.assertEqual(self.study("run", s, "--db", one, "--jobs", 1, "--quiet").returncode, 0)
        self.assertEqual(self.study("run", s, "--db", many, "--jobs", 8, "--quiet").returncode, 0)
        whole = content(one)
        self.assertEqual(whole, content(many))
        shards = []
        for k in (1, 2):
            shards.append(self.path(f"shard{k}.sqlite"))
            self.assertEqual(self.study("run", s, "--db", shards[-1], "--shard", f"{k}/2", "--quiet").returncode, 0)
        merged = self.path("merged.sqlite")
        self.assertEqual(self.study("merge", merged, *shards).returncode, 0)
        self.assertEqual(content(merged), whole)
        # Every rock of every run has its drawn size, push and generator state; the run its coefficient.
        self.assertEqual(query(one, "SELECT count(*) FROM draws WHERE rock > 0 AND diameter_ft IN (1, 2, 3) "
                                    "AND start_vx_fps >= 0.5 AND start_vx_fps < 3 AND seed IS NOT NULL"), [(3 * 4 * 25,)])
        self.assertEqual(query(one, "SELECT count(*), count(DISTINCT normal_coeff) FROM cell_draws WHERE rock = 0"),
                         [(3 * 4, 3 * 4)])
        self.assertEqual(query(one, "SELECT count(*) FROM stops s JOIN draws d USING(run_id, rock)"), [(3 * 4 * 25,)])
        # Each run's analysis figures gather its rocks' own measurements.
        self.assertEqual(query(one, "SELECT count(*), max(pass_count) > 0, max(pass_count) <= 25 FROM analysis"),
                         [(3 * 4, 1, 1)])
        self.assertEqual(query(one, "SELECT DISTINCT sample FROM case_draws ORDER BY 1"), [("rock",), ("run",)])
        # The generated slopes: their cells, toes and catchment edges.
        self.assertEqual(query(one, "SELECT c.slope, s.toe_x_ft, s.ditch_edge_x_ft FROM sections s JOIN cases c "
                                    "USING(case_id) ORDER BY 1"),
                         [("cut face_ratio=0", 1, 31), ("cut face_ratio=0.5", 20, 50)])
        self.assertEqual(query(one, "SELECT begin_x_ft, begin_y_ft, end_x_ft, end_y_ft FROM cells c JOIN cases k "
                                    "USING(case_id) WHERE k.slope = 'cut face_ratio=0.5'"), [(0, 40, 20, 0), (20, 0, 50, 5)])

    def test_one_rock_run_alone_gives_its_rows(self):
        s = self.write("s.toml", """slopes = ["DITCH.DAT"]
rocks = 20
runs = 3
sample = "rock"
trajectories = 20
collector_spacing = 20
start_velocity = [{dist = "uniform", min = 0.5, max = 3}, {dist = "normal", mean = 0, sd = 1, min = -2, max = 2}]
[[vary]]
cells = [4, 5]
normal = {dist = "uniform", min = 0.1, max = 0.3}
[[rock]]
shape = "sphere"
diameter = {dist = "lognormal", median = 1.5, sigma = 0.4, min = 0.5, max = 4}
""")
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        cols = ["seed", "diameter_ft", "thickness_ft", "length_ft", "density_pcf", "start_vx_fps", "start_vy_fps", "start_y_ft"]
        pass_cols = ["collector_x_ft", "speed_fps", "bounce_height_ft", "spin_rad_s", "kinetic_energy_ftlb",
                     "translational_energy_ftlb", "rotational_energy_ftlb"]
        for run_id, rock in ((1, 1), (1, 17), (3, 20)):
            p = self.study("rock", s, "--run", run_id, "--rock", rock)
            self.assertEqual(p.returncode, 0, p.stderr)
            alone = json.loads(p.stdout)
            row = query(db, f"SELECT {', '.join(cols)} FROM draws WHERE run_id = ? AND rock = ?", run_id, rock)[0]
            self.assertEqual({c: v for c, v in zip(cols, row) if v is not None}, alone["draws"])
            self.assertEqual(query(db, "SELECT outcome, x_ft FROM stops WHERE run_id = ? AND rock = ?", run_id, rock),
                             [(e["outcome"], e["x_ft"]) for e in alone["stops"]])
            self.assertEqual(query(db, f"SELECT {', '.join(pass_cols)} FROM passes WHERE run_id = ? AND rock = ? "
                                       "ORDER BY collector_x_ft", run_id, rock),
                             [tuple(e[c] for c in pass_cols) for e in alone["passes"]])
            self.assertEqual(query(db, "SELECT seq, x_ft, y_ft FROM paths WHERE run_id = ? AND rock = ? ORDER BY seq",
                                   run_id, rock), [(e["seq"], e["x_ft"], e["y_ft"]) for e in alone["paths"]])
            self.assertEqual(query(db, "SELECT cell, normal_coeff FROM cell_draws WHERE run_id = ? AND rock = ? "
                                       "ORDER BY cell", run_id, rock),
                             [(int(c), v["normal_coeff"]) for c, v in sorted(alone["cell_draws"].items())])
        self.assertEqual(query(db, "SELECT count(*) FROM cell_draws WHERE rock > 0"), [(3 * 20 * 2,)])
        p = self.study("rock", s, "--run", 4, "--rock", 1)
        self.assertEqual(p.returncode, 2)
        self.assertIn("the study has runs 1..3", p.stderr)
        fixed = self.write("f.toml", 'slopes = ["THREE.DAT"]\n[[rock]]\nshape = "sphere"\ndiameter = 1\n')
        p = self.study("rock", fixed, "--run", 1, "--rock", 1)
        self.assertEqual(p.returncode, 2)
        self.assertIn("draws nothing for every rock", p.stderr)

    def test_a_study_without_distributions_keeps_its_rows(self):
        s = self.write("s.toml", 'slopes = ["THREE.DAT"]\nrocks = 10\nruns = 2\n[[rock]]\nshape = "sphere"\ndiameter = 2\n')
        db = self.path("s.sqlite")
        self.assertEqual(self.study("run", s, "--db", db, "--quiet").returncode, 0)
        for t in ("case_draws", "sections", "draws", "cell_draws"):
            self.assertEqual(query(db, f"SELECT count(*) FROM {t}"), [(0,)], t)


if __name__ == "__main__":
    STUDY, BATCH, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=1)
