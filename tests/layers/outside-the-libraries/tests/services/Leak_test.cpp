// Fixture of the layers check: a test of the services that includes the game.
#include "game/flow/GameManager.h"
#include "services/AccountService.h"
