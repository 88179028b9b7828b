// Teaches a player's first game, on "Hints" in every play scene: a hand over the box that shows
// "Drag to aim, lift to drop" until the first drop, and at the first merge a line saying that two
// of a kind make the next one up, for a few seconds of real time.
//
// A player's first game is remembered in the preferences (Engine::GetPreferences), not beside
// the high scores: "Taught Drop" and "Taught Merge" are 1 once the drop hint has seen its drop
// and the merge line has shown, and later games show neither. ShowAgain (the pause panel's
// "How to play") shows both again in the game under way, as in a first game, without touching
// the preferences. The hints take no taps. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class GameObject;
}

namespace grubtide {

class FoodDrop;
class Score;

class FirstGameHints : public engine::Component {
public:
    static constexpr const char* kTaughtDropKey = "Taught Drop";
    static constexpr const char* kTaughtMergeKey = "Taught Merge";

    engine::Ref<engine::GameObject> dropHint;   // the hand and its caption
    engine::Ref<engine::GameObject> mergeHint;  // the merge line
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<Score> score;
    float mergeSeconds = 4.0f;  // real seconds the merge line stays up

    void OnStart() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

    // Shows the hints again in this game: the hand until the next drop, the merge line at the
    // next merge.
    void ShowAgain();

private:
    engine::Routine HideMergeLater();

    bool teachDrop_ = false;
    bool teachMerge_ = false;
    int dropsSeen_ = 0;
    int scoreSeen_ = 0;
    int mergeShows_ = 0;  // which showing of the merge line a hide belongs to
};

}  // namespace grubtide
