# Tests of the install layout, the in-process library and the package.
q7_test_program(install q7platform_core)
