"""Numbers given to the module are the decimals rocksim_batch reads on its command line, and read the same in
a locale whose decimal point is a comma."""
import contextlib
import locale
import os
import sqlite3
import subprocess
from decimal import Decimal

import pytest

import rocksim

STUDY = """slopes = ["THREE.DAT"]
rocks = 5
collectors = [72.5]
[[rock]]
shape = "sphere"
diameter = 2.5
density = {density}
"""


def study_density(slopes, density):
    s = slopes.write("s.toml", STUDY.format(density=density))
    db = rocksim.study(s, db=slopes / "s.sqlite", overwrite=True, jobs=1)
    con = sqlite3.connect(db)
    try:
        return con.execute("SELECT density_pcf, diameter_ft FROM cases").fetchone()
    finally:
        con.close()


# 164.50000000000001 as typed is CINT 165 in rocksim_batch; the double nearest it is 164.5, CINT 164 (halves
# to even). A Python float cannot hold the difference: a decimal.Decimal carries the decimal as written.
@pytest.mark.parametrize("typed,python,want", [
    ("164.50000000000001", Decimal("164.50000000000001"), 165),
    ("164.5", 164.5, 164),
    ("165.5", Decimal("165.5"), 166),
    ("1.655E2", Decimal("1.655E2"), 166),
])
def test_a_density_is_the_same_whole_number_in_batch_study_and_python(slopes, batch, typed, python, want):
    d, status, err = batch(slopes / "THREE.DAT", "--diameter", 2, "--rocks", 1, "--density", typed)
    assert status == 0, err
    assert d["rock"]["density"] == want
    assert rocksim.Rock("sphere", 2, density=python).density_lbft3 == want
    assert study_density(slopes, typed)[0] == want


@contextlib.contextmanager
def comma_locale(tmp_path):
    """de_DE.UTF-8, made with localedef in a private folder (Debian's locales, from scripts/install-deps)."""
    folder = tmp_path / "locales"
    folder.mkdir()
    subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(folder / "de_DE.UTF-8")], capture_output=True)
    old_path = os.environ.get("LOCPATH")
    os.environ["LOCPATH"] = str(folder)
    old = locale.setlocale(locale.LC_ALL)
    try:
        locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        assert locale.localeconv()["decimal_point"] == ","
        yield
    finally:
        locale.setlocale(locale.LC_ALL, old)
        if old_path is None:
            del os.environ["LOCPATH"]
        else:
            os.environ["LOCPATH"] = old_path


def test_every_reader_gives_the_same_values_in_a_comma_decimal_locale(slopes, tmp_path):
    def values():
        slope = rocksim.read_slope(slopes / "THREE.DAT")
        rock = rocksim.Rock("disk", 2.5, thickness=0.75, density=170.5)
        r = rocksim.run(slope, rock, rocks=5, start_velocity=(1.5, -0.5), collectors=[72.5])
        return (slope.cells.tobytes(), rock.diameter_ft, rock.thickness_ft, rock.density_lbft3,
                r.passes.tobytes(), study_density(slopes, "170.5"))

    before = values()
    assert before[1:4] == (2.5, 0.75, 170) and before[5] == (170, 2.5)
    with comma_locale(tmp_path):
        assert values() == before
