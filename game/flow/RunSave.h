// Keeps the game in progress on the device, on the scene object "Run Save" of every play scene
// (the last object of the scene, so its start comes after everyone else's).
//
//   saving    every `saveEvery` seconds of real time while a game runs (only when something
//             changed), at once when the player leaves the app, and at quit: the pile (each
//             food's and ability item's tier, position, rotation, velocity and scale), score,
//             queue and unlocks, charges, hearts, the dropper and the random state (SavedRun.h)
//   clearing  when the end panel shows (the game is over unless continued, and a continued game
//             saves again), and when the scene is left through retry or the menu
//   restoring when the menu's Continue hands over a saved run (ContinueRun): on start, after
//             every other component of the scene has started, it puts the pile back and gives
//             the numbers back, so the game goes on as if it had never been left
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/flow/SavedRun.h"

namespace grubtide {

// A saved run on its way from the menu's Continue to the play scene: an engine service for one
// scene load.
struct PendingRun {
    SavedRun run;
};

class RunSave : public engine::Component {
public:
    float saveEvery = 3.0f;  // seconds of real time between saves at most

    void OnStart() override;
    void OnFrame() override;
    void OnAway(bool away) override;
    void OnQuit() override;
    void OnDestroy() override;
    void Reflect(engine::Fields& f) override;

    // The run as it stands now; none when there is nothing worth keeping (no food dropped yet
    // and no score) or the game has ended.
    [[nodiscard]] std::optional<SavedRun> Capture() const;
    // Saves now if the run changed since the last save.
    void SaveNow();
    // Puts a saved run back into this scene.
    void Restore(const SavedRun& run);

private:
    [[nodiscard]] bool Ended() const;
    // Capture into `run`, reusing its lists; false when there is nothing to keep.
    bool CaptureInto(SavedRun& run) const;

    double sinceSave_ = 0.0;
    std::string lastWritten_;  // the bytes of the last save, to skip saving what is on disk
    SavedRun working_;         // the run being saved, and its bytes
    std::string bytes_;
    bool quitting_ = false;
    bool cleared_ = false;
};

}  // namespace grubtide
