// Starts the ad service once, with the game's id and the test-mode flag, when its scene loads.
// A later initializer finds the service started and does nothing.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "services/ads/AdService.h"

namespace grubtide {

class AdsInitializer : public engine::Component {
public:
    std::string _androidGameId;
    std::string _iOSGameId;  // held beside it; the start-up uses _androidGameId everywhere
    bool _testMode = true;
    std::string _gameId;  // the id passed to the service

    void OnLoad() override;
    void Reflect(engine::Fields& f) override;

    // Starts the service unless it is started already or this device has no ads.
    void InitializeAds();

    // Start-up outcome, on the main thread.
    void OnInitializationComplete();
    void OnInitializationFailed(services::ads::InitializationError error,
                                const std::string& message);
};

}  // namespace grubtide
