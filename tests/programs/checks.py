"""The checks of a test script that drives a program from outside: each check that fails prints a FAIL line
and the script goes on, so that one run shows every fault; finish() prints the tally and ends the script
with status 1 when any check failed."""
import sys

_passed = 0
_failed = 0


def check(name, ok, detail=""):
    global _passed, _failed
    if ok:
        _passed += 1
    else:
        _failed += 1
        print(f"FAIL {name}{': ' + str(detail) if detail else ''}")
    return ok


def failures():
    return _failed


def finish(title):
    print(f"{title}: {_passed} passed, {_failed} failed")
    sys.exit(1 if _failed else 0)
