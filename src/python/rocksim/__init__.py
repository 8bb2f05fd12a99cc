"""rocksim: the rockfall simulation of rocksim_batch and the studies of rocksim_study, for scripts and notebooks.

    import rocksim
    slope = rocksim.read_slope("DITCH.DAT")
    rock = rocksim.Rock("sphere", diameter=2)
    r = rocksim.run(slope, rock, rocks=1000, seed=327680, start_velocity=(1, -1),
                    collectors=[150, 172.5], trajectories=10)
    r.analysis        # the figures at the analysis position, as rocksim_batch --json gives them
    r.passes          # numpy structured array: each rock's crossing of each collector
    r.stops           # numpy structured array: where each rock stopped or left the slope
    r.paths           # (x, y) arrays of the kept rocks' paths
    r.to_pandas()     # the tables as pandas DataFrames
    runs = rocksim.run(slope, rock, rocks=1000, runs=8)      # 8 runs, seeded as a study seeds them
    s = rocksim.study("STUDY.toml", db="OUT.sqlite", jobs=8)
    s.collector_summary()                                     # a table of the database as a DataFrame

Distances are in feet, velocities in ft/s, spins in rad/s, energies in ft lb. A run gives the same rocks
on the same paths, and the same figures, as rocksim_batch with the same slope, rock and settings.
"""
from __future__ import annotations

import operator
import os
import sqlite3
import shutil
import tempfile
import urllib.parse
import weakref
import warnings
from typing import TYPE_CHECKING, Any, Iterable, Sequence, Union, overload

from rocksim._rocksim import (Rock, RunError, RunResult, Slope, StudyError, __version__, build_version,
                              fence_design, read_slope, retention)
from rocksim import _rocksim

if TYPE_CHECKING:
    import pandas

__all__ = ["Rock", "RunError", "RunResult", "Slope", "Study", "StudyError", "__version__", "build_version",
           "fence_design", "percentile", "read_slope", "retention", "run", "study"]

# The generator's state at the start of the programs' first run, and its modulus.
_START_SEED = 327680
_SEED_MODULUS = 2 ** 24
_SCHEMA_VERSION: int = _rocksim._schema_version  # the study database's schema version this module reads

SlopeArg = Union[Slope, str, "os.PathLike[str]"]
# A collector: its X in ft, or {"x": ft, "name": ..., "role": ...} as a study file's [[slope]] table has it.
CollectorArg = Union[float, "dict[str, Any]"]


@overload
def run(slope: SlopeArg, rock: Rock, *, rocks: float = 100, runs: None = None, seed: int = _START_SEED,
        start_velocity: tuple[float, float] = (1, -1), collectors: Iterable[CollectorArg] = (),
        trajectories: int = 0, keep_rolling: bool = True, keep_paths: int | None = None,
        toe: float | None = None, ditch_edge: float | None = None) -> RunResult: ...


@overload
def run(slope: SlopeArg, rock: Rock, *, rocks: float = 100, runs: int, seed: int = _START_SEED,
        start_velocity: tuple[float, float] = (1, -1), collectors: Iterable[CollectorArg] = (),
        trajectories: int = 0, keep_rolling: bool = True, keep_paths: int | None = None,
        toe: float | None = None, ditch_edge: float | None = None) -> list[RunResult]: ...


def run(slope: SlopeArg, rock: Rock, *, rocks: float = 100, runs: int | None = None, seed: int = _START_SEED,
        start_velocity: tuple[float, float] = (1, -1), collectors: Iterable[CollectorArg] = (),
        trajectories: int = 0, keep_rolling: bool = True, keep_paths: int | None = None,
        toe: float | None = None, ditch_edge: float | None = None) -> RunResult | list[RunResult]:
    """Rolls rocks down a slope: the run of rocksim_batch, with collectors and kept paths.

    slope           a Slope (read_slope(), or made in Python) or a slope data file's name
    rock            a Rock
    rocks           rocks to roll per run, rounded to a whole number (halves to even) as rocksim_batch
                    --rocks and the study file round it, 0..32767 (0 ends the set-up with RunError 11,
                    as in the programs)
    runs            None (the default): one run, and its RunResult. K: K runs seeded as a study seeds
                    the runs of a case, run r (from 0) at (seed + r) mod 2**24, and a list of their
                    RunResults. (rocksim_batch --runs instead goes on with the generator where the
                    run before left it, as the interactive program's repeated runs do.)
    seed            the random generator's state at the start, any integer, taken modulo 2**24 (the
                    default is the programs' own start); rocksim_batch --seed takes the same
    start_velocity  (vx, vy) in ft/s, each rock's starting velocity: horizontal, and vertical with up positive
    collectors      X positions in ft on the slope (beginning of the first cell < x <= end of the last):
                    each rock's first crossing of each is measured, as the analysis position measures it.
                    The slope's analysis position is always a collector too, as in a study. A collector
                    may also be a mapping {"x": ft, "name": str, "role": "fence" | "ditch_edge" |
                    "road_edge" | "plain"}, as a study file's [[slope]] table gives it
    toe             ft, the foot of the face (a [[slope]] table's toe): RunResult.stops then gives each
                    rock's first contact at or beyond it, first_impact_x_ft, which retention() takes
    ditch_edge      ft, the catchment's outer edge (not before the toe); default: the x of a ditch_edge
                    collector
    trajectories    how many rocks (the first ones) whose paths are kept, in RunResult.paths; with runs,
                    of the first run only, as a study keeps them (the study file's key of that name)
    keep_rolling    True (the default, as a study does): a 16-bit store of the run's figures passing
                    its range (6 Overflow, as a sum of many rocks' speeds does; 9 Subscript out of
                    range) does not end the run: passes, stops and paths are complete, the figures of
                    the stores (analysis, summary, cells, profile, stop_counts) are None and
                    RunResult.capture_error gives the code. False: RunError, as in the programs
    keep_paths      the former name of trajectories

    The run is exactly rocksim_batch's (one run of SLOPE with --rocks, --seed, --vx, --vy and the rock's
    options): the same rocks on the same paths, and RunResult.analysis the same as its --json gives. The
    GIL is released while the rocks roll, so runs in several Python threads use several cores; Ctrl+C
    stops a run between two rocks.

    Raises RunError for a run-time error (with .rock, the rock in motion) or a slope file that cannot be
    read (with the programs' code and .file); TypeError or ValueError, naming the argument, for a bad
    argument.
    """
    if keep_paths is not None:
        warnings.warn("rocksim.run: keep_paths is now trajectories, as in the study file", DeprecationWarning,
                      stacklevel=2)
        trajectories = keep_paths
    if runs is None:
        return _rocksim._run(slope, rock, rocks=rocks, seed=seed, start_velocity=start_velocity,
                             collectors=collectors, trajectories=trajectories, keep_rolling=keep_rolling,
                             toe=toe, ditch_edge=ditch_edge)
    if isinstance(runs, bool) or not isinstance(runs, int):
        raise TypeError(f"runs must be an integer or None, not {type(runs).__name__}")
    if runs < 1:
        raise ValueError(f"runs must be at least 1, not {runs}")
    try:
        first_seed = operator.index(seed)
    except TypeError:
        raise TypeError(f"seed must be an integer, not {type(seed).__name__}") from None
    if not isinstance(slope, Slope):
        slope = read_slope(slope)  # once for all the runs
    collectors = list(collectors) if not isinstance(collectors, (str, bytes)) else collectors
    return [_rocksim._run(slope, rock, rocks=rocks, seed=(first_seed + r) % _SEED_MODULUS,
                          start_velocity=start_velocity, collectors=collectors,
                          trajectories=trajectories if r == 0 else 0, keep_rolling=keep_rolling,
                          toe=toe, ditch_edge=ditch_edge)
            for r in range(runs)]


def percentile(values: Iterable[float], p: float, *, method: str = "nearest_rank") -> float | None:
    """The p-th percentile (0 < p <= 100) of the values, as a study's collector_summary gives it.

    method  "nearest_rank" (the default, what the study computes unless its file says otherwise): the
            value at rank ceil(p n / 100) of the n sorted values, a value that occurred; numpy's
            np.percentile(values, p, method="inverted_cdf").
            "linear": interpolated between the two nearest ranks, as pandas' quantile(), numpy's default
            and spreadsheets' PERCENTILE.INC give it (percentiles = "linear" in the study file).

    None when there are no values.
    """
    xs = sorted(float(v) for v in values)
    if not (0 < p <= 100):
        raise ValueError(f"p must be above 0 and at most 100, not {p!r}")
    if not xs:
        return None
    n = len(xs)
    if method == "nearest_rank":
        # The rank in whole numbers, as the study computes it: no rounding of p n / 100 in floating point.
        if isinstance(p, int) or float(p).is_integer():
            rank = (int(p) * n + 99) // 100
        else:
            import math
            rank = math.ceil(p * n / 100)
        return xs[max(rank, 1) - 1]
    if method == "linear":
        h = (n - 1) * p / 100
        lo = int(h)
        hi = min(lo + 1, n - 1)
        return xs[lo] + (h - lo) * (xs[hi] - xs[lo])
    raise ValueError(f'method must be "nearest_rank" or "linear", not {method!r}')


class Study:
    """A study's database: its file name and its tables and views as pandas DataFrames.

    rocksim.study() returns one; Study(path) opens any database rocksim_study made (read only; one of an
    earlier schema version through a copy in this version's, made in the temporary folder for the Study's life).

    path                 the database's file name (a Study is also an os.PathLike of it, so that
                         sqlite3.connect(study) and the like take it)
    tables()             the names of its tables and views
    table(name)          any table or view, whole, as a DataFrame (its columns carry their units:
                         speed_fps, x_ft, kinetic_energy_ftlb, ...)
    query(sql, params)   the rows of an SQL query as a DataFrame
    info()               the study table as a dict: title, version, command_line, runs_per_case, ...
    cases(), runs(), analysis(), passes(), stops(), paths(), collectors(), collector_summary(), runout()
                         the tables of every study (see the rocksim_study manual page)
    design_summary(), retention(), fence_design()
                         the design views, in databases of studies that have them (LookupError otherwise)

    pandas (Debian's python3-pandas) is needed for the DataFrames.
    """

    _TABLES = ("cases", "runs", "analysis", "passes", "stops", "paths", "collectors", "collector_summary",
               "runout")
    _DESIGN_VIEWS = ("design_summary", "retention", "fence_design")

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self.path: str = os.fspath(path)
        if not os.path.isfile(self.path):
            raise FileNotFoundError(f"no study database {self.path!r}")
        # A database of an earlier schema version is read through a copy in this version's schema (its
        # columns named as today, its PC letters as UTF-8), made in the temporary folder and removed with the
        # Study; the file itself is only read.
        self._read_path = self.path
        if self._schema_version() < _SCHEMA_VERSION:
            folder = tempfile.mkdtemp(prefix="rocksim-study-")
            weakref.finalize(self, shutil.rmtree, folder, True)
            self._read_path = os.path.join(folder, "upgraded.sqlite")
            _rocksim._upgrade(self.path, self._read_path)

    def _schema_version(self) -> int:
        uri = "file:" + urllib.parse.quote(os.path.abspath(self.path)) + "?mode=ro"
        con = sqlite3.connect(uri, uri=True)
        try:
            row = con.execute("SELECT value FROM study WHERE key = 'schema'").fetchone()
            if row and str(row[0]).isdigit():
                return int(row[0])
            return int(con.execute("PRAGMA user_version").fetchone()[0])
        except sqlite3.DatabaseError:
            return _SCHEMA_VERSION  # not a study database: the reads say so
        finally:
            con.close()

    def __fspath__(self) -> str:
        return self.path

    def __repr__(self) -> str:
        return f"rocksim.Study({self.path!r})"

    def connect(self) -> sqlite3.Connection:
        """A read-only connection to the database (close it when done); to the upgraded copy of a database of
        an earlier schema version."""
        uri = "file:" + urllib.parse.quote(os.path.abspath(self._read_path)) + "?mode=ro"
        return sqlite3.connect(uri, uri=True)

    def tables(self) -> list[str]:
        """The names of the database's tables and views, sorted."""
        con = self.connect()
        try:
            rows = con.execute("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                               "AND name NOT LIKE 'sqlite_%' ORDER BY name").fetchall()
        finally:
            con.close()
        return [name for (name,) in rows]

    def info(self) -> dict[str, str]:
        """The study table: each key with its value."""
        con = self.connect()
        try:
            return {str(k): str(v) for k, v in con.execute("SELECT key, value FROM study").fetchall()}
        finally:
            con.close()

    def query(self, sql: str, params: Sequence[Any] = ()) -> pandas.DataFrame:
        """The rows of an SQL query on the database as a DataFrame."""
        pd = _pandas()
        con = self.connect()
        try:
            return pd.read_sql_query(sql, con, params=tuple(params))
        finally:
            con.close()

    def table(self, name: str) -> pandas.DataFrame:
        """A table or view of the database, whole, as a DataFrame. LookupError for a name it does not have."""
        if name not in self.tables():
            design = " (a design view: the study file had no design)" if name in self._DESIGN_VIEWS else ""
            raise LookupError(f"{self.path} has no table or view {name!r}{design}")
        return self.query('SELECT * FROM "' + name.replace('"', '""') + '"')

    def cases(self) -> pandas.DataFrame:
        """The cases: slope, rock, its properties, the slope's extent (see the rocksim_study manual page)."""
        return self.table("cases")

    def runs(self) -> pandas.DataFrame:
        """The runs: case, index, seed, rocks, status and error."""
        return self.table("runs")

    def analysis(self) -> pandas.DataFrame:
        """Each run's figures at the analysis position (speeds ft/s, heights ft, energy ft lb)."""
        return self.table("analysis")

    def passes(self) -> pandas.DataFrame:
        """Every rock's first crossing of every collector."""
        return self.table("passes")

    def stops(self) -> pandas.DataFrame:
        """Where every rock stopped, or that it left the slope."""
        return self.table("stops")

    def paths(self) -> pandas.DataFrame:
        """The points of the kept trajectories."""
        return self.table("paths")

    def collectors(self) -> pandas.DataFrame:
        """The collectors of each case."""
        return self.table("collectors")

    def collector_summary(self) -> pandas.DataFrame:
        """Per case and collector: rocks, passes, and the percentiles of speed, height and energy."""
        return self.table("collector_summary")

    def runout(self) -> pandas.DataFrame:
        """Per case and whole foot of X: the fraction of the rocks that stopped beyond it or left."""
        return self.table("runout")

    def design_summary(self) -> pandas.DataFrame:
        """The design summary view, in a study with a design."""
        return self.table("design_summary")

    def retention(self) -> pandas.DataFrame:
        """The retention view, in a study with a design."""
        return self.table("retention")

    def fence_design(self) -> pandas.DataFrame:
        """The fence design view, in a study with a design."""
        return self.table("fence_design")


def _pandas() -> Any:
    try:
        import pandas
    except ImportError:
        raise ImportError("rocksim.Study's tables need pandas (Debian's python3-pandas)") from None
    return pandas


def study(study_file: str | os.PathLike[str], *, db: str | os.PathLike[str], jobs: int = 0,
          shard: str | tuple[int, int] | None = None, overwrite: bool = False, resume: bool = False,
          percentiles: str | None = None) -> Study:
    """Runs a study file into an SQLite database, as `rocksim_study run` does, and returns it as a Study.

    study_file  the study file (TOML): its slopes, rocks, runs, seed, start velocity, collectors and kept
                trajectories (see the rocksim_study manual page)
    db          the database to write (SQLite); it must not exist unless overwrite or resume is given
    jobs        runs at a time on separate threads, 1..4096; 0 (the default) for every core. The database
                does not depend on it
    shard       None for the whole study, or "K/N" or (K, N): only the runs i with i mod N = K - 1, for
                studies split over machines (rocksim_study merge joins the shards' databases)
    overwrite   replace an existing database
    resume      add the runs an existing database of the same study lacks
    percentiles None to take the study file's `percentiles` (nearest_rank unless it says otherwise), or
                "nearest_rank" or "linear" in its place: how collector_summary's percentiles are computed
                (see rocksim.percentile). Recorded in the study table, so that summaries made again from
                the database (resume, merge) use it; resuming with another method is refused

    Returns the database as a Study: its path, and its tables as pandas DataFrames. Quiet: no progress
    is shown. The GIL is released while the study runs; Ctrl+C ends it after the runs in progress, with
    whole runs only in the database (resume=True runs the rest), and raises KeyboardInterrupt. Raises
    StudyError with rocksim_study's message and exit status for a fault of the study file or of the
    arguments (status 2, nothing written) or any other failure (status 1); TypeError or ValueError,
    naming the argument, for an argument of the wrong kind or range.
    """
    return Study(_rocksim._study(study_file, db=db, jobs=jobs, shard=shard, overwrite=overwrite, resume=resume,
                                 percentiles=percentiles))
