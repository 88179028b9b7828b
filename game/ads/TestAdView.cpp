/*
 * Mirrors the test provider's screen state into UI objects and turns taps on them into provider
 * calls. Sync is the centre: it reads the state, builds the banner or the full-screen ad on first
 * need, then updates and shows or hides those same objects. Button listeners call the provider
 * directly, and a successful close also runs Sync at once. holding_ ties the engine hold to the
 * full-screen ad, and the destructor gives back a hold that is still out.
 */
#include "game/ads/TestAdView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/SceneContract.h"

namespace grubtide {

namespace {

// What a finger and an eye need on a phone 390 CSS pixels wide (320 for texts): 44 pixels for a
// control, 11 to 12 for a text, in field units.
constexpr float kLeastTap = 122.0f;
constexpr float kLeastText = 38.0f;

using services::ads::AdFormat;
using services::ads::BannerPosition;

// In front of every game canvas; the full-screen ad in front of the banner.
constexpr int kBannerOrder = 30000;
constexpr int kFullScreenOrder = 32000;

constexpr engine::Color kInk{0.12f, 0.12f, 0.16f, 1.0f};
constexpr engine::Color kBadge{1.0f, 0.82f, 0.18f, 1.0f};
constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The position is local to the parent, so moving a parent carries its children: the banner's badge
// and text follow when Sync moves the strip.
engine::GameObject& Child(engine::GameObject& parent, const std::string& name, engine::Vec2 at) {
    engine::GameObject& o = parent.GetEngine().CreateObject(name);
    o.GetTransform().SetParent(&parent, false);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0.0f});
    parent.GetEngine().DontDestroyOnLoad(o);  // marks the new child kept like its root
    return o;
}

// The order ranks an image among the parts of one ad: the banner's strip is 0, its badge 1 and the
// texts 2.
engine::Image& Rect(engine::GameObject& o, engine::Vec2 size, engine::Color color, int order = 0) {
    auto* image = o.AddComponent<engine::Image>();
    image->size = size;
    image->color = color;
    image->sortingOrder = order;
    return *image;
}

engine::Text& Label(engine::GameObject& o, engine::Vec2 size, const std::string& text,
                    float fontSize, engine::Color color, bool bold = true, int order = 2) {
    auto* label = o.AddComponent<engine::Text>();
    label->size = size;
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->bold = bold;
    label->wrap = true;
    label->sortingOrder = order;
    return *label;
}

}  // namespace

engine::Vec2 BannerCentre(BannerPosition position) {
    // With a width of 900, half is 450, so a left position puts the strip's left edge at x 0. low
    // is 60 + 10 = 70, and high mirrors it to leave the same 10 units free at the top.
    const float half = TestAdView::kBannerWidth / 2.0f;
    const float low = TestAdView::kBannerHeight / 2.0f + 10.0f;  // bottom strip: y 10..130
    const float high = engine::kFieldHeight - low;
    switch (position) {
        case BannerPosition::TopLeft:
            return {half, high};
        case BannerPosition::TopCenter:
            return {engine::kFieldWidth / 2.0f, high};
        case BannerPosition::TopRight:
            return {engine::kFieldWidth - half, high};
        case BannerPosition::BottomLeft:
            return {half, low};
        case BannerPosition::BottomRight:
            return {engine::kFieldWidth - half, low};
        case BannerPosition::Center:
            return {engine::kFieldWidth / 2.0f, engine::kFieldHeight / 2};
        // Shares the final return, which also gives a value outside the enum a place to go.
        case BannerPosition::BottomCenter:
            break;
    }
    return {engine::kFieldWidth / 2.0f, low};
}

// Keeps bare pointers, so the root and the provider must outlive the view. Nothing is built until
// Sync needs it.
TestAdView::TestAdView(engine::GameObject& root, services::ads::TestAdProvider& provider)
    : root_(&root), provider_(&provider) {}

// Without this, a view destroyed while an ad is up would leave the engine held. The root must
// still exist here.
TestAdView::~TestAdView() {
    if (holding_) {
        root_->GetEngine().Release(*root_);
    }
}

void TestAdView::BuildBanner() {
    engine::GameObject& banner = Child(*root_, kBanner, {0.0f, 0.0f});
    banner.tag = std::string(Tags::kButton);  // the game ignores touches over buttons
    banner.AddComponent<engine::Canvas>()->sortingOrder = kBannerOrder;
    Rect(banner, {kBannerWidth, kBannerHeight}, kInk);
    auto* tap = banner.AddComponent<engine::Button>();
    services::ads::TestAdProvider* provider = provider_;
    tap->onClick.AddListener([provider] { provider->ClickBanner(); });

    // The badge centre is at -450 + 90 = -360, so it covers x -435 to -285. The text, 680 wide
    // around 80, covers -260 to 420 and stays clear of it inside the strip.
    engine::GameObject& badge = Child(banner, "Test Banner Badge", {-kBannerWidth / 2 + 90, 0});
    Rect(badge, {150.0f, 70.0f}, kBadge, 1);
    Label(badge, {150.0f, 70.0f}, "TEST AD", kLeastText, kInk);
    engine::GameObject& text = Child(banner, "Test Banner Text", {80.0f, 0.0f});
    bannerText_ =
        &Label(text, {kBannerWidth - 220.0f, kBannerHeight}, "", kLeastText, kWhite, false);
    banner_ = &banner;
}

// Child positions are offsets from the field's centre. Texts that change start empty, and Sync
// fills them in the same call.
void TestAdView::BuildFullScreen() {
    engine::GameObject& ad =
        Child(*root_, kFullScreen, {engine::kFieldWidth / 2, engine::kFieldHeight / 2});
    ad.AddComponent<engine::Canvas>()->sortingOrder = kFullScreenOrder;
    // The backdrop covers the screen, past the field on a tall phone too, and takes every tap
    // that misses the ad's own buttons.
    Rect(ad,
         {engine::kFieldWidth + 2 * engine::kMaxScreenMarginX,
          engine::kFieldHeight + 2 * engine::kMaxScreenMarginY},
         {0.04f, 0.04f, 0.07f, 0.94f});

    engine::GameObject& card = Child(ad, "Test Ad Card", {0.0f, 0.0f});
    Rect(card, {900.0f, 1240.0f}, {0.96f, 0.95f, 0.9f, 1.0f}, 1);
    engine::GameObject& badge = Child(ad, "Test Ad Badge", {0.0f, 500.0f});
    Rect(badge, {420.0f, 120.0f}, kBadge, 2);
    Label(badge, {420.0f, 120.0f}, "TEST AD", 72.0f, kInk, true, 3);
    engine::GameObject& title = Child(ad, "Test Ad Title", {0.0f, 290.0f});
    title_ = &Label(title, {840.0f, 220.0f}, "", 40.0f, kInk, true, 3);
    engine::GameObject& unit = Child(ad, "Test Ad Unit", {0.0f, 130.0f});
    unit_ = &Label(unit, {800.0f, 80.0f}, "", 38.0f, {0.35f, 0.35f, 0.4f, 1.0f}, false, 3);
    engine::GameObject& note = Child(ad, "Test Ad Note", {0.0f, 20.0f});
    Label(note, {800.0f, 120.0f}, "No real advertiser. Nothing is bought or tracked.", kLeastText,
          {0.35f, 0.35f, 0.4f, 1.0f}, false, 3);

    engine::GameObject& track = Child(ad, "Test Ad Progress Track", {0.0f, -130.0f});
    Rect(track, {760.0f, 36.0f}, {0.8f, 0.8f, 0.78f, 1.0f}, 2);
    engine::GameObject& bar = Child(ad, "Test Ad Progress", {0.0f, -130.0f});
    // Has the same size and place as the track; fillAmount, not the width, shows the progress, so
    // 0.25 fills 190 of the 760 units.
    engine::Image& fill = Rect(bar, {760.0f, 36.0f}, {0.18f, 0.62f, 0.36f, 1.0f}, 3);
    fill.fillMethod = "Horizontal";
    fill.fillAmount = 0.0f;
    progress_ = &fill;
    engine::GameObject& countdown = Child(ad, "Test Ad Countdown", {0.0f, -220.0f});
    countdown_ = &Label(countdown, {800.0f, 90.0f}, "", 44.0f, kInk, true, 3);

    services::ads::TestAdProvider* provider = provider_;
    engine::GameObject& more = Child(ad, kLearnMore, {0.0f, -380.0f});
    more.tag = std::string(Tags::kButton);
    Rect(more, {460.0f, kLeastTap}, {0.2f, 0.45f, 0.85f, 1.0f}, 3);
    more.AddComponent<engine::Button>()->onClick.AddListener(
        [provider] { provider->ClickFullScreen(); });
    engine::GameObject& moreLabel = Child(more, "Test Ad Learn More Label", {0.0f, 0.0f});
    Label(moreLabel, {460.0f, kLeastTap}, "Learn more (test)", 40.0f, kWhite, true, 4);

    // Covers x 285 to 435 and y 479 to 601 from the centre, just inside the card's top right
    // corner at 450, 620 and clear of the badge, which ends at x 210.
    engine::GameObject& close = Child(ad, kClose, {360.0f, 540.0f});
    close.tag = std::string(Tags::kButton);
    Rect(close, {150.0f, kLeastTap}, kInk, 4);
    auto* closeButton = close.AddComponent<engine::Button>();
    // Closing may end the hold at once: the next frame is the game's again.
    TestAdView* self = this;
    // Both pointers are bare, so view and provider must exist for as long as this button can be
    // clicked. Sync only hides the ad and destroys nothing, so the button outlasts its own
    // listener.
    closeButton->onClick.AddListener([provider, self] {
        if (provider->CloseFullScreen()) {
            self->Sync();
        }
    });
    close_ = closeButton;
    engine::GameObject& closeLabel = Child(close, "Test Ad Close Label", {0.0f, 0.0f});
    closeLabel_ = &Label(closeLabel, {150.0f, kLeastTap}, "", kLeastText, kWhite, true, 5);
    fullScreen_ = &ad;
}

void TestAdView::Sync() {
    const services::ads::TestAdScreen& s = provider_->Screen();
    engine::Engine& engine = root_->GetEngine();

    if (s.bannerVisible && !banner_) {
        BuildBanner();
    }
    // Runs for a hidden banner too: the object is kept for reuse, and its position and unit stay
    // current for the next time it shows.
    if (banner_) {
        banner_->SetActive(s.bannerVisible);
        const engine::Vec2 at = BannerCentre(s.bannerPosition);
        banner_->GetTransform().SetPosition({at.x, at.y, 0.0f});
        bannerText_->text = "Test banner · " + s.bannerUnit;
    }

    if (s.fullScreen && !fullScreen_) {
        BuildFullScreen();
    }
    if (fullScreen_) {
        fullScreen_->SetActive(s.fullScreen);
    }
    if (s.fullScreen) {
        const bool rewarded = s.format == AdFormat::Rewarded;
        // Rounds up so that 0 appears only when the time is over: 15 s long with 4.2 s played
        // leaves 10.8, shown as 11. The lower bound keeps an overrun from going negative.
        const int left = static_cast<int>(std::ceil(std::max(s.length - s.seconds, 0.0)));
        title_->text = rewarded ? "Rewarded test video\nWatch to the end for a reward"
                                : "Interstitial test ad";
        unit_->text = "Ad unit: " + s.unit;
        // A length of zero gives a full bar instead of a division by zero, and the cap holds the
        // bar at 1 after an overrun.
        progress_->fillAmount =
            s.length > 0.0 ? static_cast<float>(std::min(s.seconds / s.length, 1.0)) : 1.0f;
        // A rewarded ad's wording follows watched, an interstitial's follows canClose; whether the
        // close button responds depends on canClose for both.
        if (rewarded) {
            countdown_->text = s.watched ? "Reward earned - close the ad"
                                         : "Reward in " + std::to_string(left) + " s";
            closeLabel_->text = s.watched ? "Close" : "Skip";
        } else {
            countdown_->text =
                s.canClose ? "You can close the ad now" : "Close in " + std::to_string(left);
            closeLabel_->text = s.canClose ? "Close" : std::to_string(left);
        }
        close_->interactable = s.canClose;
    }

    // holding_ pairs each Hold with one Release however often Sync runs: repeated calls during the
    // same ad match neither branch.
    if (s.fullScreen && !holding_) {
        engine.Hold(*root_);
        holding_ = true;
    } else if (!s.fullScreen && holding_) {
        engine.Release(*root_);
        holding_ = false;
    }
}

}  // namespace grubtide
