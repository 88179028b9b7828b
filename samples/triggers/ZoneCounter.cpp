/*
 * Tallies the trigger callbacks and keeps two sets of object names: inside_ loses a name again on
 * exit, while seen_ only grows. A name that enters twice raises enters_ twice but stands in seen_
 * once.
 */
#include "ZoneCounter.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace samples {

void ZoneCounter::OnTriggerEnter(engine::Collider2D& other) {
    ++enters_;
    inside_.insert(other.GetGameObject().name);
    seen_.insert(other.GetGameObject().name);
}

void ZoneCounter::OnTriggerStay(engine::Collider2D& /*other*/) {
    ++stays_;
}

void ZoneCounter::OnTriggerExit(engine::Collider2D& other) {
    ++exits_;
    inside_.erase(other.GetGameObject().name);
}

void ZoneCounter::WriteState(nlohmann::json& state) const {
    state["enters"] = enters_;
    state["stays"] = stays_;
    state["exits"] = exits_;
    state["inside"] = inside_;
    state["seen"] = seen_;
}

}  // namespace samples
