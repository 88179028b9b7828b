// Fixture of the layers check: a benchmark that includes a program's own header.
#include "app/grubtide/GameCommandLine.h"
