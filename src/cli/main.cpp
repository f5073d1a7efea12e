/*
 * Passes the arguments to RunCommandLine and returns its result as the exit status.
 */
#include "cli/command_line.h"

int main(int argc, char** argv) { return q7::RunCommandLine(argc, argv); }
