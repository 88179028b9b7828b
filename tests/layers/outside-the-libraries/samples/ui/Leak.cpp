// Fixture of the layers check: a sample that includes the game.
#include "engine/core/Engine.h"
#include "game/flow/GameManager.h"
