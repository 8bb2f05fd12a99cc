"""examples/python/bounce_heights.py run as a user runs it: a PNG of the bounce heights."""
import os
import struct
import subprocess
import sys

import pytest

from conftest import EXAMPLES

SCRIPT = os.path.join(EXAMPLES, "python", "bounce_heights.py")


def test_the_example_draws_a_png(tmp_path):
    out = tmp_path / "heights.png"
    p = subprocess.run([sys.executable, SCRIPT, os.path.join(EXAMPLES, "DITCH.DAT"), str(out)], capture_output=True,
                       text=True, timeout=600, cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    data = out.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    width, height = struct.unpack(">II", data[16:24])
    assert (width, height) == (900, 600)
    image = pytest.importorskip("matplotlib.image").imread(out)
    # Drawn on: the three curves' colours and the slope's, not one flat colour.
    colours = {tuple(px) for px in (image[:, :, :3] * 255).astype(int).reshape(-1, 3)[::7]}
    assert len(colours) > 50
