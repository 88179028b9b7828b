// Draws the test-mode ad provider's screen in the game window and feeds the player's taps back
// to it: a banner strip at the banner position, and a full-screen test ad with a countdown, a
// progress bar and a close button. Everything is marked "TEST AD".
//
// The view builds its controls as children of a root object (AdServiceHost's "Ad Service") on
// a canvas in front of every game control. While a full-screen ad is up it holds the engine
// (Engine::Hold) with that root, so the game stands still and its taps land on the ad; it
// releases the hold as soon as the ad is gone. A bottom banner stays below y 140 (world units),
// the strip the play scenes keep free for it; a top one covers the scenes' score bar.
// Main thread only; lives as long as its root object.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "services/ads/TestAdProvider.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace grubtide {

class TestAdView {
public:
    // Object names, for scripts and tests ("click Test Ad Close").
    static constexpr const char* kBanner = "Test Banner Ad";
    static constexpr const char* kFullScreen = "Test Full-screen Ad";
    static constexpr const char* kClose = "Test Ad Close";
    static constexpr const char* kLearnMore = "Test Ad Learn More";
    static constexpr float kBannerWidth = 900.0f;  // world units
    static constexpr float kBannerHeight = 120.0f;

    TestAdView(engine::GameObject& root, services::ads::TestAdProvider& provider);
    ~TestAdView();
    TestAdView(const TestAdView&) = delete;
    TestAdView& operator=(const TestAdView&) = delete;

    // Matches the controls to the provider's screen and holds or releases the engine.
    void Sync();

private:
    void BuildBanner();
    void BuildFullScreen();

    engine::GameObject* root_;
    services::ads::TestAdProvider* provider_;
    engine::Ref<engine::GameObject> banner_;
    engine::Ref<engine::Text> bannerText_;
    engine::Ref<engine::GameObject> fullScreen_;
    engine::Ref<engine::Text> title_;
    engine::Ref<engine::Text> unit_;
    engine::Ref<engine::Text> countdown_;
    engine::Ref<engine::Image> progress_;
    engine::Ref<engine::Button> close_;
    engine::Ref<engine::Text> closeLabel_;
    bool holding_ = false;
};

// Where the banner's centre goes for a position (world units).
[[nodiscard]] engine::Vec2 BannerCentre(services::ads::BannerPosition position);

}  // namespace grubtide
