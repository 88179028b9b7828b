// Registers every game component under its class name, for content to use.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace grubtide {

void RegisterGameComponents(engine::ComponentRegistry& registry);

}  // namespace grubtide
