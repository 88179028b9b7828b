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
// In a window (the engine service BackgroundSaves set) the periodic save is written and synced on
// a thread of its own, so the frame does not wait for the disk (a sync takes milliseconds, tens on
// a phone); every other save and clear, and leaving the scene, first waits for that write.
// Main thread only.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/FileOps.h"
#include "base/WorkerQueue.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/flow/SavedRun.h"

namespace grubtide {

class Bounds;

// A saved run on its way from the menu's Continue to the play scene: an engine service for one
// scene load.
struct PendingRun {
    SavedRun run;
};

// An engine service: while set, periodic saves are written in the background (window runs).
// Headless runs leave it unset, so their files are on disk when a frame ends.
struct BackgroundSaves {
    base::FileOps* fileOps = nullptr;  // the writes' file calls (tests slow them); null: the real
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
    // Saves now if the run changed since the last save; on disk when it returns.
    void SaveNow();
    // Waits until a save being written in the background is on disk.
    void WaitForWrites();
    // Puts a saved run back into this scene.
    void Restore(const SavedRun& run);

private:
    [[nodiscard]] bool Ended() const;
    // Capture into `run`, reusing its lists; false when there is nothing to keep.
    bool CaptureInto(SavedRun& run) const;
    void Save(bool inBackground);
    void Clear();

    double sinceSave_ = 0.0;
    std::string lastWritten_;  // the bytes of the last save, to skip saving what is on disk
    SavedRun working_;         // the run being saved, and its bytes
    std::string bytes_;
    // A background write that failed: lastWritten_ no longer says what is on disk.
    std::shared_ptr<std::atomic<bool>> writeFailed_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<base::WorkerQueue> writer_;  // made on the first background save; last
    bool quitting_ = false;
    bool cleared_ = false;
    FoundByName<Bounds> bounds_{Objects::kBounds};  // looked at every frame
};

}  // namespace grubtide
