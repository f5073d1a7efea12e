"""A scratch folder that ctest can be run in for a build folder's tests.

ctest writes Testing/Temporary/LastTest.log in the folder it runs, even for
--show-only, and the checks that run ctest themselves run inside the suite
whose results that log holds. The scratch folder holds only copies of the
build folder's CTestTestfile.cmake files, which name everything else by
absolute path.
"""
import contextlib
import os
import shutil
import tempfile


@contextlib.contextmanager
def scratch_copy(build_dir: str):
    with tempfile.TemporaryDirectory(prefix="q7-ctest-") as scratch:
        for folder, subfolders, files in os.walk(build_dir):
            subfolders[:] = [name for name in subfolders if name != "Testing"]
            if "CTestTestfile.cmake" not in files:
                continue
            target = os.path.join(scratch, os.path.relpath(folder, build_dir))
            os.makedirs(target, exist_ok=True)
            shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
        yield scratch
