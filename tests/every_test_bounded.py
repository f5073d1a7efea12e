#!/usr/bin/env python3
"""Every test of the suite carries a ctest TIMEOUT of its own: without one, a
test that hangs holds CI for ctest's default of 25 minutes.

    every_test_bounded.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys


def main(ctest: str, build_dir: str) -> int:
    listing = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    unbounded = []
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if not properties.get("TIMEOUT"):
            unbounded.append(test["name"])
    for name in unbounded:
        print(f"{name}: no TIMEOUT", file=sys.stderr)
    return 1 if unbounded else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
