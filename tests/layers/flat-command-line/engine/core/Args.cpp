// Fixture of the layers check: an engine file that reads the command line.
#include "base/cli/CommandLine.h"
