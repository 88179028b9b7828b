// Fixture of the layers check: an engine file that includes the game through a macro.
#define GH "game/flow/GameManager.h"
#include "engine/core/Engine.h"
#include GH
