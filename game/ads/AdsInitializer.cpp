/*
 * Starts the ad service when the component loads and logs how that ended. InitializeAds takes the
 * service from AdServiceHost, which builds it if needed, and passes a listener made for this
 * component's two completion methods.
 */
#include "game/ads/AdsInitializer.h"

#include <memory>

#include "engine/core/Log.h"
#include "game/ads/AdServiceHost.h"
#include "game/ads/PostedAdListeners.h"

namespace grubtide {

void AdsInitializer::Reflect(engine::Fields& f) {
    f.Field("_androidGameId", _androidGameId);
    f.Field("_iOSGameId", _iOSGameId);
    f.Field("_testMode", _testMode);
    f.Field("_gameId", _gameId);
    f.Method("InitializeAds", [this] { InitializeAds(); });
}

void AdsInitializer::OnLoad() {
    InitializeAds();
}

void AdsInitializer::InitializeAds() {
    // Overwritten on each call, so a value set in _gameId does not last.
    _gameId = _androidGameId;
    services::ads::AdService& ads = AdServiceHost::Service(GetEngine());
    // Makes a repeated call harmless: once the service is initialized, or where it is unsupported,
    // no listener is made and nothing is logged.
    if (!ads.IsInitialized() && ads.IsSupported()) {
        ads.Initialize(_gameId, _testMode,
                       std::make_shared<PostedInitializationListener<AdsInitializer>>(*this));
    }
}

void AdsInitializer::OnInitializationComplete() {
    engine::Log::Info("Adwell initialization complete.");
}

void AdsInitializer::OnInitializationFailed(services::ads::InitializationError error,
                                            const std::string& message) {
    engine::Log::Warning("Adwell Initialization Failed: " +
                         std::string(services::ads::Name(error)) + " - " + message);
}

}  // namespace grubtide
