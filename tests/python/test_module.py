"""The module as a whole: its documentation, Ctrl+C during a run, and what cmake --install puts where."""
import os
import pydoc
import re
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import rocksim

DOCUMENTED = {
    rocksim.run: ["slope", "rock", "rocks", "runs", "seed", "start_velocity", "collectors", "trajectories",
                  "keep_rolling"],
    rocksim.study: ["study_file", "db", "jobs", "shard", "overwrite", "resume"],
    rocksim.read_slope: ["file"],
    rocksim.Rock: ["shape", "diameter", "length", "thickness", "density"],
    rocksim.Slope: ["cells", "analysis_x_ft", "start_y_low_ft", "start_y_high_ft", "location"],
    rocksim.RunResult: ["analysis", "summary", "cells", "profile", "stop_counts", "settings", "passes", "stops",
                        "paths", "rocks", "seed", "capture_error", "rock", "collector_x_ft", "speed_fps",
                        "bounce_height_ft", "spin_rad_s", "kinetic_energy_ftlb", "outcome", "x_ft"],
    rocksim.RunError: ["code", "message", "rock", "file"],
    rocksim.StudyError: ["status", "message"],
    rocksim.Study: ["path", "tables()", "table(name)", "query(sql, params)", "info()"],
    rocksim.percentile: ["method"],
}

UNITS = {
    rocksim.run: ["ft", "ft/s"],
    rocksim.RunResult: ["ft", "ft/s", "rad/s", "ft lb"],
    rocksim.Rock: ["ft", "lb/ft³", "slug", "slug ft²", "lb"],
    rocksim.Slope: ["ft"],
}


@pytest.mark.parametrize("thing", list(DOCUMENTED), ids=lambda t: t.__name__)
def test_help_says_what_every_argument_and_field_means(thing):
    text = pydoc.render_doc(thing, renderer=pydoc.plaintext)
    for name in DOCUMENTED[thing]:
        # Each name starts a line of its own explanation.
        assert re.search(rf"^\s*\|?\s*{re.escape(name)}\s{{2,}}\S", text, re.M), name
    for unit in UNITS.get(thing, []):
        assert re.search(rf"(^|\s){re.escape(unit)}(\s|,|\)|$)", text, re.M), unit


def test_every_property_has_a_docstring():
    for cls in (rocksim.Slope, rocksim.Rock, rocksim.RunResult):
        for name, attr in vars(cls).items():
            if isinstance(attr, property):
                assert attr.__doc__ and attr.__doc__.strip(), f"{cls.__name__}.{name}"
                if name.endswith("_ft"):
                    assert "ft" in attr.__doc__, f"{cls.__name__}.{name}"


def test_ctrl_c_stops_a_long_run_between_two_rocks():
    """A run of tens of seconds (32767 rocks down 30000 ft) interrupted by SIGINT, as Ctrl+C sends it, a moment
    after it has started: KeyboardInterrupt from the run, and the interpreter goes on."""
    script = textwrap.dedent("""
        import signal, traceback
        import rocksim
        cells = [(0.1, 0.95, 0.2, 10 * i, 30000 - 10 * i, 10 * i + 10, 30000 - 10 * i - 10) for i in range(3000)]
        slope = rocksim.Slope(cells, analysis_x_ft=29000, start_y_low_ft=30005, start_y_high_ft=30010)
        rock = rocksim.Rock("sphere", 1)
        signal.signal(signal.SIGALRM, lambda *_: signal.raise_signal(signal.SIGINT))
        signal.setitimer(signal.ITIMER_REAL, 0.2)
        try:
            rocksim.run(slope, rock, rocks=32767, keep_rolling=True)
            print("finished")
        except KeyboardInterrupt:
            print("interrupted")
        print(rocksim.run(slope, rock, rocks=1, keep_rolling=True).rocks)
    """)
    p = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)
    assert p.stdout.split() == ["interrupted", "1"], p.stderr


@pytest.mark.parametrize("prefix,folder", [
    ("/usr", "lib/python3/dist-packages"),
    ("/usr/local", f"lib/python{sys.version_info.major}.{sys.version_info.minor}/dist-packages"),
    ("/opt/rocksim", f"lib/python{sys.version_info.major}.{sys.version_info.minor}/site-packages"),
])
def test_cmake_install_puts_the_module_where_python_finds_it(tmp_path, prefix, folder):
    build = os.environ.get("ROCKSIM_BUILD")
    if not build:
        pytest.skip("ROCKSIM_BUILD names no build folder")
    root = tmp_path / "root"
    p = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True,
                       env=dict(os.environ, DESTDIR=str(root)), timeout=600)
    assert p.returncode == 0, p.stderr
    where = root / prefix.lstrip("/") / folder
    package = where / "rocksim"
    modules = [m for m in os.listdir(package) if m.startswith("_rocksim.") and m.endswith(".so")]
    assert len(modules) == 1
    assert {"__init__.py", "__init__.pyi", "py.typed"} <= set(os.listdir(package))
    # Stripped whatever the build type: no symbol table, no debugging sections.
    sections = subprocess.run(["readelf", "-S", str(package / modules[0])], capture_output=True, text=True).stdout
    assert ".symtab" not in sections and ".debug_info" not in sections
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    p = subprocess.run([sys.executable, "-c", "import rocksim; print(rocksim._rocksim.__file__)"],
                       capture_output=True, text=True, env=dict(env, PYTHONPATH=str(where)), cwd=tmp_path, timeout=60)
    assert p.returncode == 0, p.stderr
    assert p.stdout.strip() == str(package / modules[0])


def _run_in_worker(slope, rock, seed):
    return rocksim.run(slope, rock, rocks=200, seed=seed, collectors=[100], trajectories=2)


def _same(a, b):
    """Equal values of the same types, arrays compared by dtype and bytes, containers item by item."""
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and a.dtype == b.dtype and a.tobytes() == b.tobytes()
    if isinstance(a, (list, tuple)):
        return type(a) is type(b) and len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return type(b) is dict and a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    return type(a) is type(b) and a == b


def test_a_pickled_run_result_keeps_every_field(slopes):
    """Every field of RunResult survives pickling, the ones added later included: the fields are read from
    the class, so a new one that the pickle leaves out fails here. The two runs set every field between them
    (one keeps its figures, one ends its 16-bit sums with capture_error)."""
    import pickle

    fields = sorted(n for n, v in vars(rocksim.RunResult).items()
                    if isinstance(v, property) and n != "store_error")  # store_error: capture_error's old name
    assert {"analysis", "analysis_below_surface", "capture_error", "passes", "paths", "seed"} <= set(fields)
    runs = [rocksim.run(rocksim.read_slope(slopes / "DITCH.DAT"), rocksim.Rock("sphere", 2), rocks=800,
                        seed=11, collectors=[60], trajectories=3),
            rocksim.run(rocksim.read_slope(slopes / "STEEP.DAT"), rocksim.Rock("sphere", 2), rocks=2000)]

    def is_set(v):
        return len(v) > 0 if isinstance(v, (np.ndarray, list, tuple, dict)) else v not in (None, 0)

    unset = [n for n in fields if not any(is_set(getattr(r, n)) for r in runs)]
    assert unset == [], "these runs leave the fields at their defaults, so they cannot show a lost field"
    for r in runs:
        copy = pickle.loads(pickle.dumps(r))
        lost = [n for n in fields if not _same(getattr(r, n), getattr(copy, n))]
        assert lost == [], lost


def test_slopes_rocks_and_results_go_to_other_processes(slopes):
    """Pickled, as multiprocessing sends them: the same run in a worker process gives the same result."""
    import concurrent.futures
    import multiprocessing
    import pickle

    slope = rocksim.read_slope(slopes / "DITCH.DAT")
    rocks = [rocksim.Rock("sphere", 2), rocksim.Rock("cylinder", 1.5, length=3, density=150),
             rocksim.Rock("disk", 1.1, thickness=0.3)]
    for rock in rocks:
        copy = pickle.loads(pickle.dumps(rock))
        assert (repr(copy), copy.mass_slug, copy.inertia_slugft2) == (repr(rock), rock.mass_slug, rock.inertia_slugft2)
    copy = pickle.loads(pickle.dumps(slope))
    assert copy.cells.tobytes() == slope.cells.tobytes() and copy.location == slope.location
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        remote = list(pool.map(_run_in_worker, [slope] * 3, rocks, [1, 2, 3]))
    for rock, seed, r in zip(rocks, [1, 2, 3], remote):
        here = _run_in_worker(slope, rock, seed)
        assert (r.analysis, r.summary, r.cells, r.rocks, r.seed) == (here.analysis, here.summary, here.cells, 200, seed)
        assert r.passes.tobytes() == here.passes.tobytes() and r.stops.tobytes() == here.stops.tobytes()
        assert [(x.tolist(), y.tolist()) for x, y in r.paths] == [(x.tolist(), y.tolist()) for x, y in here.paths]
