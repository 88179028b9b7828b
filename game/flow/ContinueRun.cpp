/*
 * Loads the saved run once, in OnLoad, and keeps it; whether there is one decides which of this
 * object and `hides` is active.
 */
#include "game/flow/ContinueRun.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/flow/RunSave.h"

namespace grubtide {

void ContinueRun::Reflect(engine::Fields& f) {
    f.Field("hides", hides);
    f.Method("Continue", [this] { Continue(); });
}

void ContinueRun::OnLoad() {
    run_ = LoadSavedRun(GetEngine());
    GetGameObject().SetActive(run_.has_value());
    if (hides) {
        hides->SetActive(!run_.has_value());
    }
}

void ContinueRun::Continue() {
    if (!run_) {
        return;
    }
    engine::Engine& e = GetEngine();
    engine::Log::Info("Continuing the saved game in " + run_->scene);
    // Set before LoadScene, so the run is already available as a service when the new scene
    // starts.
    e.SetService(std::make_shared<PendingRun>(PendingRun{*run_}));
    (void)e.LoadScene(run_->scene);
}

}  // namespace grubtide
