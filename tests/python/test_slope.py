"""read_slope and Slope: the slope as the file holds it, the programs' error codes, slopes made in Python."""
import os

import numpy as np
import pytest

import rocksim

CELL_FIELDS = ["roughness_ft", "tangential", "restitution", "begin_x_ft", "begin_y_ft", "end_x_ft", "end_y_ft"]
BATCH_CELL_KEYS = ["roughness", "tangentialCoeff", "normalCoeff", "beginX", "beginY", "endX", "endY"]


@pytest.mark.parametrize("name", ["THREE.DAT", "DITCH.DAT", "DEMO.DAT", "BENCH.DAT"])
def test_read_slope_gives_the_slope_rocksim_batch_reads(slopes, batch, name):
    s = rocksim.read_slope(slopes / name)
    d, status, err = batch(slopes / name, "--diameter", 2, "--rocks", 1)
    assert status == 0, err
    b = d["slope"]
    assert (s.cell_count, s.analysis_x_ft, s.start_y_low_ft, s.start_y_high_ft, s.location) == (
        b["cellCount"], b["analysisX"], b["startYLow"], b["startYHigh"], b["location"])
    cells = s.cells
    assert cells.dtype.names == tuple(CELL_FIELDS)
    assert [cells.dtype[f] for f in CELL_FIELDS] == [np.dtype("float32")] * 3 + [np.dtype("int16")] * 4
    for field, key in zip(CELL_FIELDS, BATCH_CELL_KEYS):
        # The JSON's singles have 9 digits: each reads back to the same float32.
        expected = np.array([c[key] for c in b["cells"]]).astype(cells.dtype[field])
        assert cells[field].tobytes() == expected.tobytes(), field


def test_the_file_name_is_matched_whatever_the_case_of_its_letters(slopes):
    assert rocksim.read_slope(slopes / "three.dat").location == rocksim.read_slope(slopes / "THREE.DAT").location
    assert rocksim.read_slope(os.fspath(slopes / "Ditch.Dat")).cell_count == 6


def test_a_file_without_a_location_line_is_unknown(slopes):
    p = slopes.write("NOLOC.DAT", "1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n")
    assert rocksim.read_slope(p).location == "UNKNOWN            "


@pytest.mark.parametrize("name,text,code", [
    ("MISSING.DAT", None, 53),
    ("SHORT.DAT", "2,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n", 62),       # ends before its second cell
    ("HEADER.DAT", "1,10\r\n", 62),
    ("BIG.DAT", "1,40000,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n", 6),       # analysis X beyond 16 bits
    ("NEGATIVE.DAT", "-1,10,100,100\r\n", 9),                            # a negative number of cells
])
def test_a_missing_or_damaged_file_raises_the_programs_error(slopes, batch, name, text, code):
    if text is not None:
        slopes.write(name, text)
    with pytest.raises(rocksim.RunError) as e:
        rocksim.read_slope(slopes / name)
    assert (e.value.code, e.value.rock, e.value.file) == (code, None, os.fspath(slopes / name))
    assert f"error {code}: " in str(e.value) and e.value.message in str(e.value)
    d, status, _ = batch(slopes / name, "--diameter", 2)
    assert status == 1 and d["error"]["code"] == code and d["error"]["message"] == e.value.message


def test_folders_and_bad_names_raise_the_programs_errors(slopes):
    for name, code in [(slopes.path, 75), (slopes / "nofolder" / "X.DAT", 76), ("", 64)]:
        with pytest.raises(rocksim.RunError) as e:
            rocksim.read_slope(name)
        assert e.value.code == code, name


def test_a_slope_made_from_the_cells_of_another_is_the_same_slope(slopes):
    s = rocksim.read_slope(slopes / "THREE.DAT")
    kw = dict(analysis_x_ft=s.analysis_x_ft, start_y_low_ft=s.start_y_low_ft, start_y_high_ft=s.start_y_high_ft,
              location=s.location)
    from_array = rocksim.Slope(s.cells, **kw)
    from_rows = rocksim.Slope([tuple(r.item()) for r in s.cells], **kw)
    for made in (from_array, from_rows):
        assert made.cells.tobytes() == s.cells.tobytes()
        assert (made.analysis_x_ft, made.start_y_low_ft, made.start_y_high_ft, made.location) == (
            s.analysis_x_ft, s.start_y_low_ft, s.start_y_high_ft, s.location)


def test_slope_values_are_stored_as_the_programs_store_them():
    s = rocksim.Slope([(0.1, 0.85, 0.35, 0.5, 1.5, 20.4, -2.5)], analysis_x_ft=10.5, start_y_low_ft=99.6,
                      start_y_high_ft=100, location="ÄRGER ☺")
    row = s.cells[0]
    assert row["roughness_ft"] == np.float32(0.1)
    # CINT: halves to the even neighbour.
    assert [int(row[f]) for f in CELL_FIELDS[3:]] == [0, 2, 20, -2]
    assert (s.analysis_x_ft, s.start_y_low_ft) == (10, 100)
    assert s.location == "ÄRGER ☺"
    # The array is a copy: changing it does not change the slope.
    cells = s.cells
    cells["restitution"] = 0.9
    assert s.cells["restitution"][0] == np.float32(0.35)


@pytest.mark.parametrize("kwargs,error,named", [
    (dict(cells=[(1, 2, 3)]), ValueError, "cells[0]"),
    (dict(cells=[(1, 2, 3, 4, 5, 6, "x")]), TypeError, "cells[0].end_y_ft"),
    (dict(cells=[(1, 2, 3, 4, 5, 6, 40000)]), ValueError, "cells[0].end_y_ft"),
    (dict(cells=[(1e39, 2, 3, 4, 5, 6, 7)]), ValueError, "cells[0].roughness_ft"),
    (dict(cells=[(float("nan"), 2, 3, 4, 5, 6, 7)]), ValueError, "cells[0].roughness_ft"),
    (dict(cells=5), TypeError, "cells"),
    (dict(cells=[], analysis_x_ft=None), TypeError, "analysis_x_ft"),
    (dict(cells=[], start_y_high_ft=-40000), ValueError, "start_y_high_ft"),
    (dict(cells=[], location="line\nend"), ValueError, "location"),
    (dict(cells=[], location="€"), ValueError, "location"),
])
def test_bad_slope_arguments_are_named(kwargs, error, named):
    args = dict(analysis_x_ft=10, start_y_low_ft=100, start_y_high_ft=100)
    args.update(kwargs)
    with pytest.raises(error) as e:
        rocksim.Slope(args.pop("cells"), **args)
    assert named in str(e.value)


def test_read_slope_takes_only_file_names():
    with pytest.raises(TypeError, match="file"):
        rocksim.read_slope(42)
