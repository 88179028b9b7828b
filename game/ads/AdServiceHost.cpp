/*
 * Keeps one test ad provider for the engine across scene loads and drives it. For finds the host
 * or builds it, OnLoad adds the view, and each frame ticks the provider before the view syncs, so
 * the view works from that frame's state.
 */
#include "game/ads/AdServiceHost.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ads/TestAdView.h"

namespace grubtide {

AdServiceHost::AdServiceHost() {
    std::string error;
    const services::ads::AdFaults faults = services::ads::AdFaultsFromEnvironment(&error);
    if (!error.empty()) {
        engine::Log::Warning(error);
    }
    provider_ = std::make_unique<services::ads::TestAdProvider>(faults);
}

AdServiceHost::~AdServiceHost() = default;

AdServiceHost& AdServiceHost::For(engine::Engine& engine) {
    // The run keeps a handle to its host, which reads as null once the host's object is gone.
    using Handle = engine::Ref<AdServiceHost>;
    // The handle can outlast its host, so its target is tested as well; when the host is gone, a
    // new one is built and its handle registered.
    if (Handle* handle = engine.GetService<Handle>(); handle != nullptr && handle->Get()) {
        return *handle->Get();
    }
    engine::GameObject& object = engine.CreateObject(std::string(kObjectName));
    engine.DontDestroyOnLoad(object);
    AdServiceHost* host = object.AddComponent<AdServiceHost>();
    engine.SetService(std::make_shared<Handle>(*host));
    return *host;
}

void AdServiceHost::OnLoad() {
    view_ = std::make_unique<TestAdView>(GetGameObject(), *provider_);
}

void AdServiceHost::OnFrame() {
    provider_->Tick(GetEngine().GetTime().UnscaledDeltaTime());
    view_->Sync();
}

void AdServiceHost::OnDestroy() {
    // The view was given a reference to the provider, so it has to go first.
    view_.reset();  // ends a hold
}

}  // namespace grubtide
