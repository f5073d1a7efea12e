#!/usr/bin/env python3
"""The host tests run from a path with blanks in it, as from a clone under
"/home/with space/": the build folder is reached through a link named with
blanks, and the tests find the programs and libraries they run through it
($Q7_TEST_BUILD_DIR). A command that a shell splits at a blank fails them.

    path_with_space.py BUILD_DIR PROGRAM:GTEST_FILTER...
"""
import os
import subprocess
import sys
import tempfile


def main(build_dir: str, runs: list) -> int:
    failed = []
    with tempfile.TemporaryDirectory(prefix="q7 path with space ") as scratch:
        # The host tests run the program as another user, too.
        os.chmod(scratch, 0o755)
        build = os.path.join(scratch, "build folder")
        os.symlink(os.path.abspath(build_dir), build)
        environment = dict(os.environ, Q7_TEST_BUILD_DIR=build)
        for run in runs:
            program, _, pattern = run.partition(":")
            command = [os.path.join(build, program), "--gtest_filter=" + pattern]
            print("+", " ".join(command), flush=True)
            if subprocess.run(command, env=environment).returncode != 0:
                failed.append(run)
    for run in failed:
        print(f"failed from a path with a blank: {run}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
