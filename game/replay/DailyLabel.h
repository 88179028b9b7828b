// A label that shows the date of the daily challenge being played ("Daily challenge
// 2026-12-30") and hides itself in any other run. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class DailyLabel : public engine::Component {
public:
    void OnStart() override;
    void Reflect(engine::Fields& /*f*/) override {}
};

}  // namespace grubtide
