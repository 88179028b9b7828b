// Fixture of the layers check: a tool that includes the server.
#include "server/Store.h"
