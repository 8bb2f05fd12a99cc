"""Fixtures of the Python module's tests. ctest runs them with the built module on PYTHONPATH and the
programs and folders named in the environment (tests/programs.cmake)."""
import json
import os
import shutil
import subprocess
import sys

import pytest

EXAMPLES = os.environ.get("ROCKSIM_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))


def program(name):
    path = os.environ.get(name.upper())
    if not path:
        pytest.skip(f"{name.upper()} names no built {name}")
    return path


@pytest.fixture
def batch():
    """rocksim_batch SLOPE ARGS... --json, parsed; the document and the exit status."""
    exe = program("rocksim_batch")

    def run(slope, *args):
        p = subprocess.run([exe, str(slope), *[str(a) for a in args], "--json"], capture_output=True, text=True,
                           timeout=600)
        return json.loads(p.stdout), p.returncode, p.stderr

    return run


@pytest.fixture
def slopes(tmp_path):
    """A folder with the sample slope files; write(name, text) adds one."""
    for name in os.listdir(EXAMPLES):
        if name.upper().endswith(".DAT"):
            shutil.copy(os.path.join(EXAMPLES, name), tmp_path)

    class Folder:
        path = tmp_path

        def __truediv__(self, name):
            return tmp_path / name

        def write(self, name, text):
            p = tmp_path / name
            p.write_bytes(text.encode("latin-1"))
            return p

    return Folder()


def pytest_report_header(config):
    return f"python {sys.executable}"
