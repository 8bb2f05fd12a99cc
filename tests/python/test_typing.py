"""The package's types: the stubs agree with the compiled module (stubtest), the examples pass mypy --strict
with them, and help() shows each signature with its real types, the same as the stubs give."""
import ast
import inspect
import os
import subprocess
import sys

import pytest

import rocksim

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONFIG = os.path.join(SOURCE, "pyproject.toml")
STUBS = os.path.join(os.path.dirname(rocksim.__file__), "__init__.pyi")


def mypy(tmp_path, *args):
    pytest.importorskip("mypy")
    env = dict(os.environ, MYPYPATH=os.path.dirname(os.path.dirname(rocksim.__file__)))
    # Run in the test's folder: mypy and stubtest keep their cache in the current folder.
    return subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True, env=env, cwd=tmp_path,
                          timeout=600)


def test_the_examples_pass_mypy_strict(tmp_path):
    examples = sorted(os.path.join(SOURCE, "examples", "python", f) for f in os.listdir(os.path.join(SOURCE, "examples", "python"))
                      if f.endswith(".py"))
    assert examples
    p = mypy(tmp_path, "mypy", "--strict", "--config-file", CONFIG, *examples)
    assert p.returncode == 0, p.stdout + p.stderr


def test_mypy_finds_faults_through_the_stubs(tmp_path):
    """The stubs carry real types: a wrong argument, a misspelt one, a result used as what it is not."""
    bad = tmp_path / "bad.py"
    bad.write_text("import rocksim\n"
                   "rock = rocksim.Rock(2, diameter=1)\n"
                   "r = rocksim.run('DITCH.DAT', rock, rockz=5)\n"
                   "n: int = rocksim.run('DITCH.DAT', rock, runs=3)\n"
                   "s: str = rocksim.study('s.toml', db='s.sqlite')\n")
    p = mypy(tmp_path, "mypy", "--strict", "--config-file", CONFIG, str(bad))
    assert p.returncode == 1
    for line in (2, 3, 4, 5):
        assert f"bad.py:{line}: error" in p.stdout, p.stdout


def test_the_stubs_agree_with_the_module(tmp_path):
    p = mypy(tmp_path, "mypy.stubtest", "rocksim", "--mypy-config-file", CONFIG, "--allowlist",
             os.path.join(SOURCE, "src", "python", "stubtest-allowlist.txt"))
    assert p.returncode == 0, p.stdout + p.stderr


def stub_functions():
    """name -> ast arguments of each function and method in the stubs (the first of overloads)."""
    found = {}
    tree = ast.parse(open(STUBS).read())
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found.setdefault(node.name, node.args)
        elif isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    found.setdefault(f"{node.name}.{item.name}", item.args)
    return found


def shape(args, skip_self=False):
    """The names, kinds and defaults of parameters, from ast arguments."""
    positional = [a.arg for a in args.posonlyargs + args.args]
    if skip_self and positional and positional[0] == "self":
        positional = positional[1:]
    defaults = [ast.unparse(d) for d in args.defaults]
    kw_defaults = {a.arg: (ast.unparse(d) if d is not None else None) for a, d in zip(args.kwonlyargs, args.kw_defaults)}
    return positional, defaults, kw_defaults


COMPILED = {"read_slope": rocksim.read_slope, "Rock.__init__": rocksim.Rock.__init__,
            "Slope.__init__": rocksim.Slope.__init__, "RunResult.to_pandas": rocksim.RunResult.to_pandas,
            "retention": rocksim.retention, "fence_design": rocksim.fence_design}
PYTHON = {"run": rocksim.run, "study": rocksim.study, "percentile": rocksim.percentile,
          "Study.table": rocksim.Study.table, "Study.query": rocksim.Study.query}


@pytest.mark.parametrize("name", list(COMPILED) + list(PYTHON))
def test_help_shows_the_signature_of_the_stubs(name):
    stubs = stub_functions()
    assert name in stubs
    if name in COMPILED:
        # The first line of the docstring, which help() shows: a signature with real types.
        line = COMPILED[name].__doc__.splitlines()[0]
        assert "object" not in line and "arg0" not in line, line
        parsed = ast.parse(f"def {line}: ...").body[0].args
    else:
        parsed = ast.parse(f"def f{inspect.signature(PYTHON[name])}: ...").body[0].args
        assert "object" not in str(inspect.signature(PYTHON[name]))
    assert shape(parsed, skip_self=True) == shape(stubs[name], skip_self=True)
    text = subprocess.run([sys.executable, "-c", f"import rocksim, pydoc; print(pydoc.render_doc(rocksim.{name}))"],
                          capture_output=True, text=True, timeout=60).stdout
    assert "object = " not in text and ": object" not in text
