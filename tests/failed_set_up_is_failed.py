#!/usr/bin/env python3
"""The tests of tests/registration/ fail in their suite's set-up or tear-down
and are registered to be expected to fail (WILL_FAIL): ctest must report each
as run and passed. One reported as skipped means the registration took a
failed set-up for a skip, and a broken fixture would go unseen; a skip does
not fail a ctest run, hence this check.

    failed_set_up_is_failed.py CTEST BUILD_DIR
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from ctest_scratch import scratch_copy

FAILING_SUITES = r"^(SetUpTestSuiteFails|TearDownTestSuiteFailsAfterASkip)\."


def main(ctest: str, build_dir: str) -> int:
    with scratch_copy(build_dir) as scratch:
        report = os.path.join(scratch, "report.xml")
        subprocess.run([ctest, "--test-dir", scratch, "-R", FAILING_SUITES, "--output-junit", report],
                       capture_output=True, text=True)
        cases = ElementTree.parse(report).getroot().iter("testcase")
        outcomes = {case.get("name"): case.get("status") for case in cases}
    if not outcomes:
        print(f"no test matches {FAILING_SUITES}", file=sys.stderr)
        return 1
    wrong = {name: status for name, status in outcomes.items() if status != "run"}
    for name, status in wrong.items():
        print(f"{name}: {status}, not a failure that was expected", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
