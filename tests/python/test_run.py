"""rocksim.run against rocksim_batch, its tables, its errors and its arguments, and runs in threads."""
import concurrent.futures
import math

import numpy as np
import pytest

import rocksim

# Slope, rock (shape, diameter and the rest as keyword arguments), rocks, seed, start velocity.
CASES = [
    ("THREE.DAT", ("sphere", 2, {}), 500, 327680, (1, -1)),
    ("DITCH.DAT", ("cylinder", 2, {"length": 3, "density": 150}), 1000, 1, (2, -0.5)),
    ("DEMO.DAT", ("disk", 3, {"thickness": 0.7}), 300, -5, (0.1, 0)),
    ("BENCH.DAT", ("sphere", 0.5, {"density": 170}), 2000, 2 ** 24 + 10, (1, -1)),
    ("DITCH.DAT", ("disk", 1.3, {"thickness": 0.25, "density": 140.5}), 700, 99, (0.5, 2.5)),
]


def batch_args(rock, rocks, seed, velocity):
    shape, diameter, kw = rock
    args = ["--shape", shape, "--diameter", repr(diameter), "--rocks", rocks, "--seed", seed,
            "--vx", repr(velocity[0]), "--vy", repr(velocity[1])]
    for key in ("length", "thickness", "density"):
        if key in kw:
            args += [f"--{key}", repr(kw[key])]
    return args


@pytest.mark.parametrize("name,rock,rocks,seed,velocity", CASES)
def test_a_run_gives_the_figures_of_rocksim_batch(slopes, batch, name, rock, rocks, seed, velocity):
    d, status, err = batch(slopes / name, *batch_args(rock, rocks, seed, velocity))
    assert status == 0, err
    b = d["runs"][0]
    shape, diameter, kw = rock
    r = rocksim.run(rocksim.read_slope(slopes / name), rocksim.Rock(shape, diameter, **kw), rocks=rocks, seed=seed,
                    start_velocity=velocity)
    assert r.analysis == b["analysis"]
    assert (r.summary, r.cells, r.profile, r.stop_counts) == (b["summary"], b["cells"], b["path"], b["stops"])
    assert r.settings == d["settings"]
    assert (r.rocks, r.seed, r.capture_error) == (rocks, seed % 2 ** 24, None)
    # The slope given by its file's name runs the same.
    by_name = rocksim.run(slopes / name.lower(), rocksim.Rock(shape, diameter, **kw), rocks=rocks, seed=seed,
                          start_velocity=velocity)
    assert by_name.analysis == r.analysis and by_name.stops.tobytes() == r.stops.tobytes()


@pytest.mark.parametrize("shape,diameter,kw", [c[1] for c in CASES] + [("cylinder", 0.8, {"length": 2.5})])
def test_the_rock_has_the_properties_rocksim_batch_computes(slopes, batch, shape, diameter, kw):
    d, status, err = batch(slopes / "THREE.DAT", *batch_args((shape, diameter, kw), 1, 1, (1, -1)))
    assert status == 0, err
    rock = rocksim.Rock(shape, diameter, **kw)
    b = d["rock"]
    assert [np.float32(v) for v in (rock.radius_ft, rock.mass_slug, rock.inertia_slugft2)] == [
        np.float32(b[k]) for k in ("radius", "mass", "inertia")]
    assert (rock.weight_lb, rock.density_lbft3, rock.shape) == (b["weight"], b["density"], shape)
    assert rock.diameter_ft == np.float32(diameter)
    assert rock.length_ft == (round(kw["length"]) if shape == "cylinder" else None)


def test_the_tables_agree_with_the_runs_own_figures(slopes):
    """A collector at the analysis position sees the rocks the analysis measures, where they really are: only
    the analysis measurements below the surface line may differ; the stops are the stopping places counted per
    10 ft; the kept paths are the first rocks'."""
    slope = rocksim.read_slope(slopes / "DITCH.DAT")
    x = slope.analysis_x_ft
    r = rocksim.run(slope, rocksim.Rock("sphere", 2), rocks=800, collectors=[x, 172.5, 60], trajectories=7)
    p = r.passes
    assert p.dtype.names == ("rock", "collector_x_ft", "speed_fps", "bounce_height_ft", "spin_rad_s",
                             "kinetic_energy_ftlb", "translational_energy_ftlb", "rotational_energy_ftlb")
    # By rock, then collector.
    assert np.all(np.diff(p["rock"] * 1000 + p["collector_x_ft"]) > 0)
    at = p[p["collector_x_ft"] == x]
    below = r.analysis_below_surface
    assert 0 < below < 100
    assert abs(len(at) - r.analysis["passCount"]) <= below
    speeds = np.rint(at["speed_fps"]).astype(int)
    faithful = np.array(r.analysis["speedHistogram"])
    differing = np.abs(np.bincount(speeds, minlength=151) - faithful).sum()
    assert 0 < differing <= 2 * below
    assert np.all(p["bounce_height_ft"] >= 0)
    assert np.allclose(p["translational_energy_ftlb"] + p["rotational_energy_ftlb"], p["kinetic_energy_ftlb"])
    assert np.all(at["kinetic_energy_ftlb"] > 0)
    s = r.stops
    assert s["rock"].tolist() == list(range(1, 801))
    assert set(s["outcome"]) <= {"stopped", "left"}
    stopped = s[s["outcome"] == "stopped"]
    assert np.bincount((stopped["x_ft"] // 10).astype(int), minlength=len(r.stop_counts)).tolist() == r.stop_counts
    assert len(r.paths) == 7
    for x_ft, y_ft in r.paths:
        assert len(x_ft) == len(y_ft) > 0
        assert x_ft.min() >= 0 and x_ft.max() <= 190
    # Only the collectors asked for, each crossed at most once by a rock.
    assert set(p["collector_x_ft"]) <= {60, 150, 172.5}
    assert len(set(zip(p["rock"], p["collector_x_ft"]))) == len(p)


def test_paths_are_kept_for_the_first_rocks_only(slopes):
    slope = rocksim.read_slope(slopes / "THREE.DAT")
    rock = rocksim.Rock("sphere", 2)
    few = rocksim.run(slope, rock, rocks=5, trajectories=2)
    more = rocksim.run(slope, rock, rocks=5, trajectories=50)
    assert len(few.paths) == 2 and len(more.paths) == 5
    for a, b in zip(few.paths, more.paths):
        assert a[0].tobytes() == b[0].tobytes() and a[1].tobytes() == b[1].tobytes()
    assert rocksim.run(slope, rock, rocks=5).paths == []


def test_to_pandas_gives_the_tables_as_data_frames(slopes):
    r = rocksim.run(slopes / "DITCH.DAT", rocksim.Rock("sphere", 2), rocks=50, collectors=[160], trajectories=3)
    frames = r.to_pandas()
    assert list(frames["passes"].columns) == list(r.passes.dtype.names)
    assert frames["passes"]["speed_fps"].tolist() == r.passes["speed_fps"].tolist()
    assert frames["stops"]["outcome"].tolist() == r.stops["outcome"].tolist()
    paths = frames["paths"]
    assert list(paths.columns) == ["rock", "seq", "x_ft", "y_ft"]
    for k, (x, y) in enumerate(r.paths, start=1):
        mine = paths[paths["rock"] == k]
        assert mine["x_ft"].tolist() == x.tolist() and mine["y_ft"].tolist() == y.tolist()
        assert mine["seq"].tolist() == list(range(len(x)))


LEVEL = "1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n\"LEVEL\"\r\n"


def test_a_run_time_error_names_the_rock_in_motion(slopes, batch):
    # Every rock passes the analysis position 96 ft up: the 342nd takes the sum of heights past 32767.
    level = slopes.write("LEVEL.DAT", LEVEL)
    d, status, _ = batch(level, "--diameter", 2, "--rocks", 342, "--vx", 20, "--vy", 0)
    assert status == 1 and d["error"]["code"] == 6
    with pytest.raises(rocksim.RunError) as e:
        rocksim.run(level, rocksim.Rock("sphere", 2), rocks=342, start_velocity=(20, 0), keep_rolling=False)
    assert (e.value.code, e.value.message, e.value.rock) == (6, "Overflow", 342)
    assert str(e.value) == "error 6: Overflow (rock 342)"
    # By default the run goes on without its stores' figures, as a study's does.
    r = rocksim.run(level, rocksim.Rock("sphere", 2), rocks=342, start_velocity=(20, 0), collectors=[10])
    assert r.capture_error == 6
    with pytest.warns(DeprecationWarning, match="capture_error"):
        assert r.store_error == 6
    assert (r.analysis, r.summary, r.cells, r.profile, r.stop_counts) == (None,) * 5
    assert len(r.stops) == 342 and len(r.passes) == 342
    assert np.all(r.passes["bounce_height_ft"] == 96)


@pytest.mark.parametrize("rock,rocks,code,in_motion", [
    (("sphere", 2), 0, 11, None),        # no rocks: the step of the start heights divides by 0
    (("sphere", 1e30), 10, 6, None),     # a rock whose mass is beyond a single
    (("sphere", 1e-44), 10, 6, 1),       # a rock so small that the first rock's figures overflow
])
def test_errors_of_odd_rocks_raise_the_programs_codes(slopes, batch, rock, rocks, code, in_motion):
    d, status, _ = batch(slopes / "THREE.DAT", "--diameter", repr(rock[1]), "--rocks", rocks)
    assert status == 1 and d["error"]["code"] == code
    with pytest.raises(rocksim.RunError) as e:
        rocksim.run(slopes / "THREE.DAT", rocksim.Rock(*rock), rocks=rocks)
    assert (e.value.code, e.value.rock) == (code, in_motion)


def test_a_missing_slope_file_raises_53_with_its_name(slopes):
    with pytest.raises(rocksim.RunError) as e:
        rocksim.run(slopes / "NOSUCH.DAT", rocksim.Rock("sphere", 2))
    assert (e.value.code, e.value.file) == (53, str(slopes / "NOSUCH.DAT"))


@pytest.mark.parametrize("kwargs,error,named", [
    (dict(rocks=-1), ValueError, "rocks"),
    (dict(rocks=40000), ValueError, "rocks"),
    (dict(rocks="5"), TypeError, "rocks"),
    (dict(rocks=True), TypeError, "rocks"),
    (dict(seed="7"), TypeError, "seed"),
    (dict(seed=7.0), TypeError, "seed"),
    (dict(start_velocity=(1,)), TypeError, "start_velocity"),
    (dict(start_velocity="12"), TypeError, "start_velocity"),
    (dict(start_velocity=(1, "a")), TypeError, "start_velocity[1]"),
    (dict(start_velocity=(1e39, 0)), ValueError, "start_velocity[0]"),
    (dict(start_velocity=(math.inf, 0)), ValueError, "start_velocity[0]"),
    (dict(collectors=[500]), ValueError, "collectors"),
    (dict(collectors=[-0.5]), ValueError, "collectors"),
    (dict(collectors=["a"]), TypeError, "collectors[0]"),
    (dict(collectors=5), TypeError, "collectors"),
    (dict(collectors=[{"x": 50, "role": "wall"}]), ValueError, 'collectors[0]["role"]'),
    (dict(collectors=[{"name": "fence"}]), ValueError, "collectors[0]: missing x"),
    (dict(collectors=[50, {"x": 60, "colour": "red"}]), ValueError, "collectors[1]: unknown key"),
    (dict(collectors=[{"x": 60, "name": 3}]), TypeError, 'collectors[0]["name"]'),
    (dict(collectors=[{"x": 500, "role": "fence"}]), ValueError, "collectors"),
    (dict(toe="60"), TypeError, "toe"),
    (dict(toe=60, ditch_edge=50), ValueError, "ditch_edge lies before the toe"),
    (dict(toe=60, collectors=[{"x": 55, "role": "ditch_edge"}]), ValueError, "ditch_edge lies before the toe"),
    (dict(trajectories=-1), ValueError, "trajectories"),
    (dict(trajectories=1.0), TypeError, "trajectories"),
    (dict(runs=0), ValueError, "runs"),
    (dict(runs=2.0), TypeError, "runs"),
    (dict(runs=2, seed=7.0), TypeError, "seed"),
    (dict(slope=42), TypeError, "slope"),
    (dict(rock="sphere"), TypeError, "rock"),
])
def test_bad_run_arguments_are_named(slopes, kwargs, error, named):
    args = dict(slope=rocksim.read_slope(slopes / "THREE.DAT"), rock=rocksim.Rock("sphere", 2))
    args.update(kwargs)
    with pytest.raises(error) as e:
        rocksim.run(args.pop("slope"), args.pop("rock"), **args)
    assert named in str(e.value)


# The slope's extent includes both its ends, as in a study and its report: THREE.DAT runs from 0 to 150 ft.
@pytest.mark.parametrize("x,on_slope", [(0, True), (150, True), (75.5, True), (150.5, False), (-1, False)])
def test_a_collector_may_take_the_slope_s_ends_and_nothing_beyond(slopes, x, on_slope):
    slope = rocksim.read_slope(slopes / "THREE.DAT")
    if on_slope:
        r = rocksim.run(slope, rocksim.Rock("sphere", 1), rocks=20, collectors=[x])
        if x == 0:
            # every rock released crosses the first x
            assert (r.passes["collector_x_ft"] == 0).sum() == 20
    else:
        with pytest.raises(ValueError) as e:
            rocksim.run(slope, rocksim.Rock("sphere", 1), rocks=20, collectors=[x])
        assert str(e.value) == f"collectors: x = {x:g} ft is off the slope, which runs from x = 0 to 150 ft"


@pytest.mark.parametrize("args,kwargs,error,named", [
    (("cube", 2), {}, ValueError, "shape"),
    ((3, 2), {}, TypeError, "shape"),
    (("sphere", 0), {}, ValueError, "diameter"),
    (("sphere", -1), {}, ValueError, "diameter"),
    (("sphere", "2"), {}, TypeError, "diameter"),
    (("sphere", math.nan), {}, ValueError, "diameter"),
    (("cylinder", 2), {}, ValueError, "length"),
    (("cylinder", 2), {"length": 0.4}, ValueError, "length"),
    (("sphere", 2), {"length": 3}, ValueError, "length"),
    (("disk", 2), {}, ValueError, "thickness"),
    (("disk", 2), {"thickness": 0}, ValueError, "thickness"),
    (("cylinder", 2), {"length": 3, "thickness": 1}, ValueError, "thickness"),
    (("sphere", 2), {"density": 40000}, ValueError, "density"),
])
def test_bad_rock_arguments_are_named(args, kwargs, error, named):
    with pytest.raises(error) as e:
        rocksim.Rock(*args, **kwargs)
    assert named in str(e.value)


def test_runs_in_threads_give_the_results_of_runs_one_after_another(slopes):
    work = [(rocksim.read_slope(slopes / name), rocksim.Rock(rock[0], rock[1], **rock[2]), rocks, seed, velocity)
            for name, rock, rocks, seed, velocity in CASES] * 3

    def one(case):
        slope, rock, rocks, seed, velocity = case
        r = rocksim.run(slope, rock, rocks=rocks, seed=seed, start_velocity=velocity, collectors=[100],
                        trajectories=2)
        return r.analysis, r.passes.tobytes(), r.stops.tobytes(), [(x.tobytes(), y.tobytes()) for x, y in r.paths]

    serial = [one(c) for c in work]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        threaded = list(pool.map(one, work))
    assert threaded == serial


@pytest.mark.parametrize("rocks", [1.5, 2.5, 7.49, 3])
def test_a_count_of_rocks_is_rounded_as_rocksim_batch_rounds_it(slopes, batch, rocks):
    """Halves to even, as --rocks and the study file's rocks take it."""
    d, status, err = batch(slopes / "DITCH.DAT", "--diameter", 2, "--rocks", rocks)
    assert status == 0, err
    r = rocksim.run(slopes / "DITCH.DAT", rocksim.Rock("sphere", 2), rocks=rocks)
    assert r.rocks == d["settings"]["rockCount"] == len(r.stops)
    assert r.analysis == d["runs"][0]["analysis"]


def test_the_analysis_position_is_always_a_collector(slopes):
    slope = rocksim.read_slope(slopes / "DITCH.DAT")
    r = rocksim.run(slope, rocksim.Rock("sphere", 2), rocks=100, collectors=[172.5])
    assert sorted(set(r.passes["collector_x_ft"])) == [slope.analysis_x_ft, 172.5]
    assert (r.passes["collector_x_ft"] == slope.analysis_x_ft).sum() == r.analysis["passCount"]
    alone = rocksim.run(slope, rocksim.Rock("sphere", 2), rocks=100)
    assert set(alone.passes["collector_x_ft"]) == {slope.analysis_x_ft}


@pytest.mark.parametrize("seed", [5, 2 ** 24 - 2])
def test_runs_are_seeded_as_a_study_seeds_them(slopes, seed):
    """Run r from (seed + r) mod 2**24, paths of the first run only: the runs of a study's case."""
    slope = rocksim.read_slope(slopes / "THREE.DAT")
    rock = rocksim.Rock("sphere", 2)
    runs = rocksim.run(slopes / "THREE.DAT", rock, rocks=60, runs=3, seed=seed, collectors=[75.5], trajectories=2)
    assert [r.seed for r in runs] == [(seed + k) % 2 ** 24 for k in range(3)]
    for k, r in enumerate(runs):
        alone = rocksim.run(slope, rock, rocks=60, seed=(seed + k) % 2 ** 24, collectors=[75.5],
                            trajectories=2 if k == 0 else 0)
        assert r.analysis == alone.analysis and r.passes.tobytes() == alone.passes.tobytes()
        assert len(r.paths) == (2 if k == 0 else 0)
    assert runs[0].passes.tobytes() != runs[1].passes.tobytes()


def test_keep_paths_is_the_former_name_of_trajectories(slopes):
    with pytest.warns(DeprecationWarning, match="trajectories"):
        r = rocksim.run(slopes / "THREE.DAT", rocksim.Rock("sphere", 2), rocks=5, keep_paths=3)
    assert len(r.paths) == 3


@pytest.mark.parametrize("cls", [rocksim.RunResult, rocksim.Rock, rocksim.Slope])
def test_an_object_made_by_new_alone_is_refused_not_read(cls):
    """T.__new__(T) without __init__ holds no value: every property, method and repr raises TypeError."""
    o = cls.__new__(cls)
    names = [n for n in dir(cls) if not n.startswith("_") and n != "store_error"] + ["__repr__", "__getstate__"]
    for name in names:
        with pytest.raises(TypeError, match="__new__"):
            attr = getattr(o, name)
            if callable(attr):
                attr()
    with pytest.raises(TypeError, match="__new__"):
        repr(o)
