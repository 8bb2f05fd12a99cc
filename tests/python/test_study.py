"""rocksim.study: the database of rocksim_study run, its runs the same as rocksim.run's, and its errors."""
import math
import os
import sqlite3

import numpy as np
import pytest

import rocksim

STUDY = """
slopes = ["THREE.DAT", "DITCH.DAT"]
rocks = 80
runs = 2
seed = 16777215
start_velocity = [2, -0.5]
collectors = [75.5]
trajectories = 3
[[rock]]
shape = "sphere"
diameter = [1, 2.5]
"""


def rows(db, sql, *args):
    con = sqlite3.connect(db)
    try:
        return con.execute(sql, args).fetchall()
    finally:
        con.close()


def test_every_run_of_a_study_is_the_run_of_rocksim_run(slopes):
    study_file = slopes.write("s.toml", STUDY)
    db = rocksim.study(study_file, db=slopes / "s.sqlite", jobs=3)
    assert isinstance(db, rocksim.Study) and db.path == str(slopes / "s.sqlite")
    cases = rows(db, "SELECT case_id, slope, diameter_ft FROM cases ORDER BY case_id")
    assert len(cases) == 4
    for case_id, slope_name, diameter in cases:
        slope = rocksim.read_slope(slopes / slope_name)
        for run_id, run_index, seed in rows(db, "SELECT run_id, run_index, seed FROM runs WHERE case_id = ?", case_id):
            r = rocksim.run(slope, rocksim.Rock("sphere", diameter), rocks=80, seed=16777215 + run_index,
                            start_velocity=(2, -0.5), collectors=[75.5, slope.analysis_x_ft],
                            trajectories=3 if run_index == 0 else 0)
            assert r.seed == seed
            passes = rows(db, "SELECT rock, collector_x_ft, speed_fps, bounce_height_ft, spin_rad_s, kinetic_energy_ftlb,"
                              " translational_energy_ftlb, rotational_energy_ftlb FROM passes WHERE run_id = ? ORDER BY rock, collector_x_ft", run_id)
            assert passes == [tuple(p.item()) for p in r.passes]
            stops = rows(db, "SELECT rock, outcome, x_ft FROM stops WHERE run_id = ? ORDER BY rock", run_id)
            assert stops == [tuple(s.item())[:3] for s in r.stops]  # its slope has no toe: no first impacts
            points = rows(db, "SELECT rock, x_ft, y_ft FROM paths WHERE run_id = ? ORDER BY rock, seq", run_id)
            assert points == [(k, x, y) for k, (xs, ys) in enumerate(r.paths, start=1) for x, y in zip(xs, ys)]
            (count, speed_max, height_max), = rows(db, "SELECT pass_count, speed_max_fps, height_max_ft FROM analysis"
                                                       " WHERE run_id = ?", run_id)
            a = r.analysis
            # The study leaves the figures empty when no rock passed.
            assert (count, speed_max, height_max) == (
                (a["passCount"], a["speedMax"], a["heightMax"]) if a["passCount"] else (0, None, None))
    assert len(rows(db, "SELECT * FROM paths")) > 0


def test_a_study_refuses_what_rocksim_study_refuses(slopes):
    study_file = slopes.write("s.toml", STUDY)
    bad_file = slopes.write("bad.toml", STUDY.replace("rocks = 80", "rocks = 0"))
    with pytest.raises(rocksim.StudyError) as e:
        rocksim.study(bad_file, db=slopes / "bad.sqlite")
    assert e.value.status == 2 and "rocks" in e.value.message
    assert not (slopes / "bad.sqlite").exists()
    with pytest.raises(rocksim.StudyError) as e:
        rocksim.study(slopes / "none.toml", db=slopes / "none.sqlite")
    assert e.value.status == 2 and "none.toml" in str(e.value)

    rocksim.study(study_file, db=slopes / "s.sqlite", jobs=1)
    with pytest.raises(rocksim.StudyError) as e:
        rocksim.study(study_file, db=slopes / "s.sqlite")
    assert e.value.status == 2 and "already exists" in e.value.message
    with pytest.raises(rocksim.StudyError) as e:
        rocksim.study(study_file, db=slopes / "s.sqlite", overwrite=True, resume=True)
    assert e.value.status == 2
    # Replaced, or resumed with nothing left to run: the same runs.
    before = rows(slopes / "s.sqlite", "SELECT * FROM passes ORDER BY 1, 2, 3")
    rocksim.study(study_file, db=slopes / "s.sqlite", overwrite=True, jobs=2)
    rocksim.study(study_file, db=slopes / "s.sqlite", resume=True)
    assert rows(slopes / "s.sqlite", "SELECT * FROM passes ORDER BY 1, 2, 3") == before


def test_shards_split_the_runs(slopes):
    study_file = slopes.write("s.toml", STUDY)
    whole = rocksim.study(study_file, db=slopes / "all.sqlite")
    parts = [rocksim.study(study_file, db=slopes / f"part{k}.sqlite", shard=shard)
             for k, shard in enumerate(["1/2", (2, 2)])]
    ids = [sorted(r for (r,) in rows(p, "SELECT run_id FROM runs")) for p in parts]
    assert ids == [[1, 3, 5, 7], [2, 4, 6, 8]]
    assert sorted(rows(parts[0], "SELECT * FROM stops") + rows(parts[1], "SELECT * FROM stops")) == sorted(
        rows(whole, "SELECT * FROM stops"))


@pytest.mark.parametrize("kwargs,error,named", [
    (dict(jobs=-1), ValueError, "jobs"),
    (dict(jobs=5000), ValueError, "jobs"),
    (dict(jobs="2"), TypeError, "jobs"),
    (dict(shard="3/2"), ValueError, "shard"),
    (dict(shard=(0, 2)), ValueError, "shard[0]"),
    (dict(shard=7), TypeError, "shard"),
    (dict(db=5), TypeError, "db"),
    (dict(study_file=None), TypeError, "study_file"),
    (dict(percentiles="midpoint"), ValueError, "percentiles"),
    (dict(percentiles=1), TypeError, "percentiles"),
])
def test_bad_study_arguments_are_named(slopes, kwargs, error, named):
    args = dict(study_file=slopes.write("s.toml", STUDY), db=slopes / "x.sqlite")
    args.update(kwargs)
    with pytest.raises(error) as e:
        rocksim.study(args.pop("study_file"), **args)
    assert named in str(e.value)
    assert not (slopes / "x.sqlite").exists()


def test_a_study_gives_its_tables_as_data_frames(slopes):
    pd = pytest.importorskip("pandas")
    s = rocksim.study(slopes.write("s.toml", STUDY), db=slopes / "s.sqlite", jobs=2)
    assert {"cases", "runs", "analysis", "passes", "stops", "paths", "collector_summary", "runout"} <= set(s.tables())
    for name in ["cases", "runs", "analysis", "passes", "stops", "paths", "collectors", "collector_summary", "runout"]:
        frame = getattr(s, name)()
        assert isinstance(frame, pd.DataFrame)
        # pandas gives NULL as NaN in a column of numbers.
        table = [[None if isinstance(v, float) and math.isnan(v) else v for v in r] for r in frame.values.tolist()]
        assert table == [list(r) for r in rows(s, f"SELECT * FROM {name}")], name
        assert frame.equals(s.table(name))
    assert {"run_id", "rock", "collector_x_ft", "speed_fps", "bounce_height_ft", "spin_rad_s",
            "kinetic_energy_ftlb"} <= set(s.passes().columns)
    heights = s.query("SELECT height_p95_ft FROM collector_summary WHERE case_id = ?", [1])
    assert len(heights) == len(rows(s, "SELECT * FROM collectors WHERE case_id = 1"))
    assert s.info()["runs_per_case"] == "2"
    # Any table or view by name; one the database lacks is named.
    # The design views by their helpers where the database has them, a LookupError naming them where not.
    for view in ["design_summary", "retention", "fence_design"]:
        if view in s.tables():
            assert getattr(s, view)().equals(s.table(view))
        else:
            with pytest.raises(LookupError, match=view):
                getattr(s, view)()
    with pytest.raises(LookupError, match="nosuch"):
        s.table("nosuch")
    # Opened again from its file, read only.
    again = rocksim.Study(slopes / "s.sqlite")
    assert again.cases().equals(s.cases())
    with pytest.raises(sqlite3.OperationalError):
        again.connect().execute("DELETE FROM runs")
    with pytest.raises(FileNotFoundError):
        rocksim.Study(slopes / "none.sqlite")


def test_percentile_gives_the_studys_figures_and_the_interpolated_ones(slopes):
    s = rocksim.study(slopes.write("s.toml", STUDY), db=slopes / "s.sqlite")
    checked = 0
    for case_id, x, p50, p90, p95, p99 in rows(s, "SELECT case_id, collector_x_ft, speed_p50_fps, speed_p90_fps,"
                                                  " speed_p95_fps, speed_p99_fps FROM collector_summary"):
        speeds = [v for (v,) in rows(s, "SELECT speed_fps FROM passes"
                                        " WHERE case_id = ? AND collector_x_ft = ?", case_id, x)]
        assert [rocksim.percentile(speeds, p) for p in (50, 90, 95, 99)] == [p50, p90, p95, p99]
        if speeds:
            checked += 1
            for p in (50, 90, 95, 99):
                assert rocksim.percentile(speeds, p) == np.percentile(speeds, p, method="inverted_cdf")
                assert rocksim.percentile(speeds, p, method="linear") == pytest.approx(np.percentile(speeds, p))
    assert checked > 0
    assert rocksim.percentile([], 50) is None
    with pytest.raises(ValueError, match="method"):
        rocksim.percentile([1.0], 50, method="midpoint")
    with pytest.raises(ValueError):
        rocksim.percentile([1.0], 0)


SUMMARY_COLUMNS = [f"{q}_p{p}_{unit}" for q, unit in (("speed", "fps"), ("height", "ft"), ("energy", "ftlb"))
                   for p in (50, 90, 95, 98, 99)]


def summaries(db):
    """collector_summary's percentiles by (case, collector)."""
    return {(c, x): v for c, x, *v in rows(db, f"SELECT case_id, collector_x_ft, {', '.join(SUMMARY_COLUMNS)}"
                                               " FROM collector_summary")}


def test_the_study_files_percentile_method_is_numpys_and_kept_for_later_summaries(slopes):
    """percentiles = "linear" gives numpy's default method, nearest_rank (the default) its inverted_cdf; the
    method is recorded, so that the summaries a merge makes again from the database use it too."""
    import subprocess
    from conftest import program

    linear_file = slopes.write("linear.toml", 'percentiles = "linear"\n' + STUDY)
    linear = rocksim.study(linear_file, db=slopes / "linear.sqlite")
    nearest = rocksim.study(slopes.write("s.toml", STUDY), db=slopes / "nearest.sqlite")
    by_python = rocksim.study(slopes / "s.toml", db=slopes / "by-python.sqlite", percentiles="linear")
    numpy_method = {linear: "linear", nearest: "inverted_cdf", by_python: "linear"}
    checked = 0
    for s, method in numpy_method.items():
        assert dict(rows(s, "SELECT key, value FROM study"))["percentiles"] == (
            "nearest_rank" if method == "inverted_cdf" else "linear")
        for (case_id, x), got in summaries(s).items():
            values = np.array(rows(s, "SELECT speed_fps, bounce_height_ft, kinetic_energy_ftlb FROM passes"
                                      " WHERE case_id = ? AND collector_x_ft = ?", case_id, x), dtype=float)
            if len(values) < 2:
                continue
            checked += 1
            want = [np.percentile(values[:, q], p, method=method) for q in range(3) for p in (50, 90, 95, 98, 99)]
            if method == "inverted_cdf":
                assert got == want, (case_id, x)
            else:
                assert got == pytest.approx(want, rel=1e-12, abs=1e-12), (case_id, x)
    assert checked >= 6
    # The two methods differ on these values, so that the checks above tell them apart.
    assert summaries(linear) != summaries(nearest)
    assert summaries(by_python) == summaries(linear)

    # Shards merged: the summaries are made again from the merged database, by the recorded method.
    for k in (1, 2):
        rocksim.study(linear_file, db=slopes / f"part{k}.sqlite", shard=f"{k}/2")
    p = subprocess.run([program("rocksim_study"), "merge", slopes / "merged.sqlite", slopes / "part1.sqlite",
                        slopes / "part2.sqlite"], capture_output=True, text=True, timeout=600)
    assert p.returncode == 0, p.stderr
    assert summaries(slopes / "merged.sqlite") == summaries(linear)
    # A database of one method is not resumed by the other.
    with pytest.raises(rocksim.StudyError, match="percentiles are linear, not nearest_rank"):
        rocksim.study(linear_file, db=linear, resume=True, percentiles="nearest_rank")


DESIGN_STUDY = """
rocks = 200
runs = 2
seed = 77
[[slope]]
file = "DITCH.DAT"
toe = 150
collectors = [{name = "fence", x = 140, role = "fence"}, {x = 170, role = "ditch_edge"}]
[[rock]]
shape = "sphere"
diameter = [1, 2]
"""


def test_a_run_with_a_toe_gives_the_stops_and_retention_of_the_studys_run(slopes):
    """rocksim.run with the toe and named collectors of a [[slope]] table gives the study's first run: its
    stops with their first impacts beyond the toe, its passes at the named collectors, and retention() of
    them gives what the study's one-run catchment holds."""
    one_run = DESIGN_STUDY.replace("runs = 2", "runs = 1").replace("diameter = [1, 2]", "diameter = 1")
    db = rocksim.study(slopes.write("one.toml", one_run), db=slopes / "one.sqlite")
    con = sqlite3.connect(db)
    try:
        stored = con.execute("SELECT rock, outcome, x_ft, first_impact_x_ft FROM stops ORDER BY rock").fetchall()
        catchment = con.execute("SELECT reaching_toe, retained_at_ditch_edge_pct, w95_ft, impact_p50_ft,"
                                " impact_max_ft FROM catchment").fetchone()
        last_x = con.execute("SELECT last_x_ft FROM cases").fetchone()[0]
        fence_passes = con.execute("SELECT rock, speed_fps FROM passes WHERE collector_x_ft = 140"
                                   " ORDER BY rock").fetchall()
    finally:
        con.close()
    r = rocksim.run(slopes / "DITCH.DAT", rocksim.Rock("sphere", 1), rocks=200, seed=77, toe=150,
                    collectors=[{"name": "fence", "x": 140, "role": "fence"}, {"x": 170, "role": "ditch_edge"}])
    got = [(int(s["rock"]), str(s["outcome"]), float(s["x_ft"]),
            None if math.isnan(s["first_impact_x_ft"]) else float(s["first_impact_x_ft"])) for s in r.stops]
    assert got == stored
    assert any(impact is not None for *_, impact in got)
    at_fence = [(int(p["rock"]), float(p["speed_fps"])) for p in r.passes if p["collector_x_ft"] == 140]
    assert at_fence == fence_passes
    k = rocksim.retention(r.stops, 150, 170, last_x)
    assert (k["reaching_toe"], k["retained_at_ditch_edge_pct"], k["widths_ft"][95], k["impact_p50_ft"],
            k["impact_max_ft"]) == catchment
    # Without a toe there is no first impact to give.
    plain = rocksim.run(slopes / "DITCH.DAT", rocksim.Rock("sphere", 1), rocks=200, seed=77, collectors=[140])
    assert all(math.isnan(v) for v in plain.stops["first_impact_x_ft"])
    assert plain.stops["x_ft"].tolist() == r.stops["x_ft"].tolist()


def test_retention_and_fence_design_give_the_databases_figures(slopes):
    """rocksim.retention and rocksim.fence_design on a case's stops and passes give its catchment and
    fence_design rows."""
    db = rocksim.study(slopes.write("d.toml", DESIGN_STUDY), db=slopes / "d.sqlite", jobs=2)
    con = sqlite3.connect(db)
    try:
        for case_id, diameter, last_x in con.execute("SELECT case_id, diameter_ft, last_x_ft FROM cases"):
            stops = np.array(con.execute("SELECT rock, outcome, x_ft, coalesce(first_impact_x_ft, 'nan')"
                                         " FROM stops WHERE case_id = ?", (case_id,)).fetchall(),
                             dtype=[("rock", "<i8"), ("outcome", "<U7"), ("x_ft", "<f8"), ("first_impact_x_ft", "<f8")])
            k = rocksim.retention(stops, 150, 170, last_x)
            row = con.execute("SELECT reaching_toe, retained_at_ditch_edge_pct, w50_ft, w95_ft, impact_p50_ft"
                              " FROM catchment WHERE case_id = ?", (case_id,)).fetchone()
            assert (k["reaching_toe"], k["retained_at_ditch_edge_pct"], k["widths_ft"][50], k["widths_ft"][95],
                    k["impact_p50_ft"]) == row
            curve = con.execute("SELECT retained_pct FROM retention WHERE case_id = ? ORDER BY distance_ft",
                                (case_id,)).fetchall()
            assert k["retained_pct"].tolist() == [c for (c,) in curve]
            names = ("collector_x_ft", "speed_fps", "bounce_height_ft", "kinetic_energy_ftlb",
                     "translational_energy_ftlb", "rotational_energy_ftlb")
            passes = np.array(con.execute("SELECT " + ", ".join(names) + " FROM passes WHERE case_id = ?",
                                          (case_id,)).fetchall(), dtype=[(n, "<f8") for n in names])
            f = rocksim.fence_design(passes, 140, rocksim.Rock("sphere", diameter))
            stored = con.execute("SELECT speed_fps, height_centre_ft, design_energy_kj, design_height_m, mel_class"
                                 " FROM fence_design WHERE case_id = ?", (case_id,)).fetchone()
            assert (f["speed_fps"], f["height_centre_ft"], f["mel_class"]) == (stored[0], stored[1], stored[4])
            assert f["design_energy_kj"] == pytest.approx(stored[2], rel=1e-12)
            assert f["design_height_m"] == pytest.approx(stored[3], rel=1e-12)
    finally:
        con.close()
    with pytest.raises(ValueError):
        rocksim.fence_design(passes, 140, rocksim.Rock("sphere", 1), gamma_tr=0.9)
    assert rocksim.fence_design(passes, 141, rocksim.Rock("sphere", 1)) is None


OLD_SCHEMAS = os.path.join(os.path.dirname(__file__), "..", "studydb", "old_schemas")


@pytest.mark.parametrize("version", [1, 2, 3, 4, 5])
def test_a_database_of_an_earlier_schema_reads_as_todays(tmp_path, version):
    # Made by the program of that version (tests/studydb/old_schemas); version 1 stored the PC letters of
    # the location raw, which sqlite3 itself cannot even read as text.
    pytest.importorskip("pandas")
    old = tmp_path / f"v{version}.sqlite"
    with open(os.path.join(OLD_SCHEMAS, f"schema{version}.sql"), encoding="utf-8") as f:
        con = sqlite3.connect(old)
        con.executescript(f.read())
        con.close()
    before = old.read_bytes()
    s = rocksim.Study(old)
    assert set(s.cases()["location"]) == {"C\u00f4te nord, 12\u00b0 slope"}
    assert s.info()["upgraded_from"] == str(version)
    passes = s.passes()
    assert len(passes) == 27
    assert np.allclose(passes["translational_energy_ftlb"] + passes["rotational_energy_ftlb"],
                       passes["kinetic_energy_ftlb"])
    assert {"speed_max_fps", "kinetic_energy_max_ftlb"} <= set(s.analysis().columns)
    assert os.fspath(s) == os.fspath(old)
    assert old.read_bytes() == before
    assert os.listdir(tmp_path) == [old.name]
