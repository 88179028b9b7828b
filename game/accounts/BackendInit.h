// The account component on "Backend": starts the account service and the cloud database,
// signs players up and in and hands their record to the game manager.
#pragma once

#include "engine/Component.h"

namespace grubtide {

class BackendInit : public engine::Component {};

}  // namespace grubtide
