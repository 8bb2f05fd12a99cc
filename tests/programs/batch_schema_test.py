#!/usr/bin/python3
"""rocksim_batch --json against its published schema, docs/batch.schema.json: documents of every shape, of
several runs, of a set-up error, of an error in a run and of a rock too heavy for 64 bits all validate; the
schema itself is valid and refuses documents with a key missing, renamed or of the wrong type.

    batch_schema_test.py ROCKSIM_BATCH SCHEMA EXAMPLES_DIR
"""
import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

from checks import check, finish

exe, schema_path, examples = (os.path.abspath(a) for a in sys.argv[1:4])
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

work = tempfile.mkdtemp(prefix="batch-schema-")
level = os.path.join(work, "LEVEL.DAT")
with open(level, "wb") as f:
    f.write(b'1,10,100,100\r\n1,.5,.85,.35,0,0,20,0\r\n"LEVEL"\r\n')
# A long slope of many short cells, and a location with the PC's letters (0x93 is o with a circumflex).
many = os.path.join(work, "MANY.DAT")
with open(many, "wb") as f:
    cells = [f"{i + 1},.5,.85,.35,{i * 2},{3000 - i},{(i + 1) * 2},{3000 - (i + 1)}" for i in range(2000)]
    f.write(("\r\n".join(["2000,2000,3005,3010"] + cells) + '\r\n"C').encode() + b'\x93TE NORD"\r\n')


def document(*args):
    p = subprocess.run([exe] + [str(a) for a in args] + ["--json"], capture_output=True, timeout=300)
    return p.returncode, json.loads(p.stdout.decode("utf-8"))


CASES = [
    ("sphere on every sample", [(os.path.join(examples, n), "--diameter", 2) for n in sorted(os.listdir(examples))
                                if n.endswith(".DAT")], 0),
    ("cylinder", [(os.path.join(examples, "DITCH.DAT"), "--diameter", 2, "--shape", "cylinder", "--length", 3)], 0),
    ("disk", [(os.path.join(examples, "DITCH.DAT"), "--diameter", 3, "--shape", "disk", "--thickness", .5)], 0),
    ("three runs, a seed", [(os.path.join(examples, "THREE.DAT"), "--diameter", 1, "--runs", 3, "--seed", 99)], 0),
    ("a long slope", [(many, "--diameter", 1, "--rocks", 20, "--vx", 10)], 0),
    ("a weight past 2^64", [(level, "--diameter", 1000000, "--rocks", 1)], 0),
    ("set-up error", [(os.path.join(work, "NOSUCH.DAT"), "--diameter", 2)], 1),
    ("error in a run", [(level, "--diameter", 2, "--rocks", 342, "--vx", 20, "--vy", 0)], 1),
]

docs = []
for name, runs, status in CASES:
    for args in runs:
        code, d = document(*args)
        errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(d)]
        check(f"{name}: {os.path.basename(args[0])} validates", code == status and not errors, (code, errors[:3]))
        docs.append(d)

heavy = next(d for d in docs if d["rock"] and d["rock"]["weight"] > 2 ** 64)
check("the heavy rock's weight is an exact integer", isinstance(heavy["rock"]["weight"], int), heavy["rock"])
check("the location in UTF-8", any(d["slope"] and d["slope"]["location"] == "C\u00f4TE NORD" for d in docs))

# The schema is strict enough to notice what a change of the program would break.
good = next(d for d in docs if d["runs"] and d["runs"][0]["summary"])


def broken(change):
    d = copy.deepcopy(good)
    change(d)
    return d


MUTATIONS = [
    ("no seed", lambda d: d.pop("seed")),
    ("seed beyond 2^24", lambda d: d.update(seed=1 << 24)),
    ("an unknown key", lambda d: d.update(seeds=[1])),
    ("weight as text", lambda d: d["rock"].update(weight="691")),
    ("shape name that is not the shape", lambda d: d["rock"].update(shapeName="disk")),
    ("a cell key renamed", lambda d: d["slope"]["cells"][0].update(endx=d["slope"]["cells"][0].pop("endX"))),
    ("a short histogram", lambda d: d["runs"][0]["analysis"]["heightHistogram"].pop()),
    ("a 16-bit figure beyond 16 bits", lambda d: d["runs"][0]["analysis"].update(passCount=40000)),
    ("a summary without its energy", lambda d: d["runs"][0]["summary"].pop("kineticEnergyMax")),
    ("an error without its message", lambda d: d.update(error={"code": 6})),
]
for name, change in MUTATIONS:
    check(f"refused: {name}", not validator.is_valid(broken(change)))

shutil.rmtree(work)
finish("batch schema tests")
