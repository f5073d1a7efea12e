#!/usr/bin/env python3
"""Every test of the suite carries a ctest TIMEOUT of its own: without one, a
test that hangs holds CI for ctest's default of 25 minutes.

    every_test_bounded.py CTEST BUILD_DIR

The list is read in a scratch copy (ctest_scratch), so that the suite's
Testing/Temporary/LastTest.log keeps the results of the run this check is in.
"""
import json
import subprocess
import sys

from ctest_scratch import scratch_copy


def listed_tests(ctest: str, build_dir: str) -> list:
    with scratch_copy(build_dir) as scratch:
        listing = subprocess.run([ctest, "--test-dir", scratch, "--show-only=json-v1"],
                                 check=True, capture_output=True, text=True).stdout
    return json.loads(listing)["tests"]


def main(ctest: str, build_dir: str) -> int:
    tests = listed_tests(ctest, build_dir)
    if not tests:
        print(f"no tests listed for {build_dir}", file=sys.stderr)
        return 1
    unbounded = []
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if not properties.get("TIMEOUT"):
            unbounded.append(test["name"])
    for name in unbounded:
        print(f"{name}: no TIMEOUT", file=sys.stderr)
    return 1 if unbounded else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
