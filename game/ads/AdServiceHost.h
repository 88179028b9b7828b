// The ad service of a run: a kept object "Ad Service", made on first use, that owns the
// test-mode provider, ticks it once a frame in real seconds (also while the time scale is 0
// and while a full-screen ad holds the engine) and draws it through TestAdView.
//
// The provider's faults come from GRUBTIDE_AD_FAULTS (services/ads/AdFaults.h); a bad value
// is logged as a warning and ads run without faults. Ad components reach the service with
// AdServiceHost::Service(GetEngine()): the run holds its host (Engine::SetService), as it holds
// the account services; there is no process-global. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "services/ads/TestAdProvider.h"

namespace engine {
class Engine;
}

namespace grubtide {

class TestAdView;

class AdServiceHost : public engine::Component {
public:
    static constexpr std::string_view kObjectName = "Ad Service";

    AdServiceHost();
    ~AdServiceHost() override;

    // The engine's host, made with its object on the first call.
    [[nodiscard]] static AdServiceHost& For(engine::Engine& engine);
    [[nodiscard]] static services::ads::AdService& Service(engine::Engine& engine) {
        return For(engine).Provider();
    }

    [[nodiscard]] services::ads::TestAdProvider& Provider() { return *provider_; }

    void OnLoad() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    std::unique_ptr<services::ads::TestAdProvider> provider_;
    std::unique_ptr<TestAdView> view_;
};

}  // namespace grubtide
