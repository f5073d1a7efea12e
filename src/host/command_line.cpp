#include "host/command_line.h"

namespace q7 {
int RunCommandLine(int, char**) { return 2; }
}  // namespace q7
