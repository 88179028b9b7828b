// The triggers sample's own component, on a trigger collider: counts what enters, stays and
// leaves (engine/physics/Collider2D.h). A body that passes through gives an enter, a stay in
// each physics step it spends inside, and an exit; one destroyed while inside still gives its
// exit; a collider switched off inside gives its exit too.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace samples {

class ZoneCounter : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider2D& other) override;
    void OnTriggerStay(engine::Collider2D& other) override;
    void OnTriggerExit(engine::Collider2D& other) override;
    void WriteState(nlohmann::json& state) const override;

private:
    int enters_ = 0;
    int stays_ = 0;
    int exits_ = 0;
    std::set<std::string> inside_;  // names, so the dump is sorted
    std::set<std::string> seen_;
};

}  // namespace samples
