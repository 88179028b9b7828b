// Ad service listeners that hand each notification to a component on the main thread.
//
// A provider may call its listeners on any thread. These listeners only post: each call goes
// through Engine::Dispatch and reaches the component in step 3 of a later frame, and only if
// the component still exists then. A result that arrives after its component was destroyed
// (the game was lost, retried, and the old scene's load completes) is dropped.
// Make them on the main thread; the engine must outlive the provider that holds them (the
// provider belongs to AdServiceHost, a component of that engine).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "services/ads/AdService.h"

namespace grubtide {

// Posts calls to one component.
template <class C>
class AdPoster {
public:
    explicit AdPoster(C& component) : engine_(&component.GetEngine()), target_(&component) {}

    template <class F>
    void Post(F call) const {
        engine_->Dispatch([target = target_, call = std::move(call)] {
            if (C* c = target.Get()) {
                call(*c);
            }
        });
    }

private:
    engine::Engine* engine_;
    engine::Ref<C> target_;
};

// C: OnInitializationComplete(), OnInitializationFailed(error, message).
template <class C>
class PostedInitializationListener final : public services::ads::InitializationListener {
public:
    explicit PostedInitializationListener(C& component) : poster_(component) {}
    void OnInitializationComplete() override {
        poster_.Post([](C& c) { c.OnInitializationComplete(); });
    }
    void OnInitializationFailed(services::ads::InitializationError error,
                                const std::string& message) override {
        poster_.Post([error, message](C& c) { c.OnInitializationFailed(error, message); });
    }

private:
    AdPoster<C> poster_;
};

// C: OnAdLoaded(id), OnAdFailedToLoad(id, error, message).
template <class C>
class PostedLoadListener final : public services::ads::LoadListener {
public:
    explicit PostedLoadListener(C& component) : poster_(component) {}
    void OnAdLoaded(const std::string& adUnitId) override {
        poster_.Post([adUnitId](C& c) { c.OnAdLoaded(adUnitId); });
    }
    void OnAdFailedToLoad(const std::string& adUnitId, services::ads::LoadError error,
                          const std::string& message) override {
        poster_.Post(
            [adUnitId, error, message](C& c) { c.OnAdFailedToLoad(adUnitId, error, message); });
    }

private:
    AdPoster<C> poster_;
};

// C: OnShowFailure(id, error, message), OnShowStart(id), OnShowClick(id),
// OnShowComplete(id, state).
template <class C>
class PostedShowListener final : public services::ads::ShowListener {
public:
    explicit PostedShowListener(C& component) : poster_(component) {}
    void OnShowFailure(const std::string& adUnitId, services::ads::ShowError error,
                       const std::string& message) override {
        poster_.Post(
            [adUnitId, error, message](C& c) { c.OnShowFailure(adUnitId, error, message); });
    }
    void OnShowStart(const std::string& adUnitId) override {
        poster_.Post([adUnitId](C& c) { c.OnShowStart(adUnitId); });
    }
    void OnShowClick(const std::string& adUnitId) override {
        poster_.Post([adUnitId](C& c) { c.OnShowClick(adUnitId); });
    }
    void OnShowComplete(const std::string& adUnitId,
                        services::ads::ShowCompletionState state) override {
        poster_.Post([adUnitId, state](C& c) { c.OnShowComplete(adUnitId, state); });
    }

private:
    AdPoster<C> poster_;
};

// C: OnBannerLoaded(), OnBannerError(message), OnBannerClicked(), OnBannerShown(),
// OnBannerHidden().
template <class C>
class PostedBannerListener final : public services::ads::BannerListener {
public:
    explicit PostedBannerListener(C& component) : poster_(component) {}
    void OnBannerLoaded() override {
        poster_.Post([](C& c) { c.OnBannerLoaded(); });
    }
    void OnBannerError(const std::string& message) override {
        poster_.Post([message](C& c) { c.OnBannerError(message); });
    }
    void OnBannerClicked() override {
        poster_.Post([](C& c) { c.OnBannerClicked(); });
    }
    void OnBannerShown() override {
        poster_.Post([](C& c) { c.OnBannerShown(); });
    }
    void OnBannerHidden() override {
        poster_.Post([](C& c) { c.OnBannerHidden(); });
    }

private:
    AdPoster<C> poster_;
};

}  // namespace grubtide
