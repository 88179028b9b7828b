#include "game/flow/RunSave.h"

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/AppSetup.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/abilities/RandomAbility.h"
#include "game/abilities/SpecialFoodUpgrade.h"
#include "game/drop/Food1Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/MergeRule.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/loss/Bounds.h"
#include "game/loss/FoodHeightMarker.h"
#include "game/replay/RunBook.h"

namespace grubtide {

namespace {

namespace Log = engine::Log;
using engine::GameObject;

constexpr float kGrowSeconds = 0.3f;  // as a merge grows its new food in, from 0.1 scale
constexpr float kGrowFrom = 0.1f;

// Whether an object is something the pile is made of: a copy of a template that the physics
// moves. Previews (not simulated), foods used up by a merge and a spent special item are not.
bool InPlay(GameObject& o) {
    if (!o.ActiveInHierarchy() || o.IsDestroying() || !o.name.ends_with(kCloneSuffix)) {
        return false;
    }
    const auto* body = o.GetComponent<engine::Rigidbody2D>();
    if (body == nullptr || !body->Simulated() ||
        body->GetBodyType() != engine::Rigidbody2D::BodyType::Dynamic) {
        return false;
    }
    if (MergeRule::UsedFood(o)) {
        return false;
    }
    const auto* item = o.GetComponent<SpecialFoodUpgrade>();
    return item == nullptr || !item->UsedUp();
}

}  // namespace

void RunSave::Reflect(engine::Fields& f) {
    f.Field("saveEvery", saveEvery);
}

bool RunSave::Ended() const {
    const Bounds* bounds = bounds_.Get(GetEngine());
    return bounds != nullptr && bounds->panel && bounds->panel->ActiveSelf();
}

std::optional<SavedRun> RunSave::Capture() const {
    SavedRun run;
    if (!CaptureInto(run)) {
        return std::nullopt;
    }
    return run;
}

bool RunSave::CaptureInto(SavedRun& run) const {
    engine::Engine& e = GetEngine();
    const FoodDrop* drop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    if (drop == nullptr || Ended()) {
        return false;
    }
    run.queue.clear();
    run.bodies.clear();
    run.scene = e.ActiveScene().name;
    if (const GameManager* gm = GameManager::instance.Get()) {
        run.heartsMode = gm->diableAd;
        run.hearts = gm->hearts;
        run.livesTracker = gm->livesTracker;
    }
    if (const Score* score = FindComponent<Score>(e, Objects::kScoreHeading)) {
        run.score = score->score;
    }
    for (const engine::TemplateRef& t : drop->foodList) {
        run.queue.emplace_back(t ? std::string_view(t.Name()) : std::string_view());
    }
    const FoodDrop::Unlocks unlocks = drop->GetUnlocks();
    run.range = unlocks.range;
    run.seen = unlocks.seen;
    if (const auto* bomb = FindComponent<Bomb_Controller>(e, Objects::kBombManager)) {
        run.tntCharge = bomb->currentTntScore;
    }
    if (const auto* random = FindComponent<RandomAbility>(e, Objects::kRandomAbility)) {
        run.randomCharge = random->currentRandomScore;
    }
    if (const auto* upgrade =
            FindComponent<SpecialFoodUpgrade>(e, Objects::kSpecialUpgradeManager)) {
        run.upgradeCharge = upgrade->currentUpgradeScore;
    }
    run.dropperX = drop->GetTransform().Position().x;
    run.random = e.GetRandom().State();
    for (const auto& o : e.Objects()) {
        if (!InPlay(*o)) {
            continue;
        }
        const auto* body = o->GetComponent<engine::Rigidbody2D>();
        const engine::Transform& t = o->GetTransform();
        SavedBody& b = run.bodies.emplace_back();
        b.templateName.assign(o->name, 0, o->name.size() - kCloneSuffix.size());
        b.x = t.Position().x;
        b.y = t.Position().y;
        b.rotation = t.Rotation();
        b.vx = body->Velocity().x;
        b.vy = body->Velocity().y;
        b.spin = body->AngularVelocity();
        b.scale = t.LocalScale().x;
        if (const MergeRule* rule = MergeRule::Of(*o); rule != nullptr && rule->GrowingScale()) {
            b.scale = *rule->GrowingScale();  // not the merge's scale 1 of its first frame
        }
        b.marker = o->GetComponent<FoodHeightMarker>() != nullptr;
        if (const auto* bomb = o->GetComponent<Bomb_Controller>()) {
            b.armed = bomb->canDetect;
            b.blasted = bomb->FoodCounter();
        }
        if (e.GetContent()->FindTemplate(b.templateName) == nullptr) {
            run.bodies.pop_back();
        }
    }
    // Nothing dropped yet: nothing to lose.
    return !run.bodies.empty() || run.score != 0;
}

void RunSave::SaveNow() {
    Save(false);
}

void RunSave::Save(bool inBackground) {
    // The working run and its bytes keep their room between saves (see EncodeSavedRun).
    if (!CaptureInto(working_)) {
        return;
    }
    EncodeSavedRun(working_, GameIdentity().name, bytes_);
    if (writeFailed_->exchange(false)) {
        lastWritten_.clear();  // write it again, whatever the last bytes were
    }
    if (bytes_ == lastWritten_) {
        return;
    }
    const BackgroundSaves* background = GetEngine().GetService<BackgroundSaves>();
    if (inBackground && background != nullptr) {
        if (writer_ == nullptr) {
            writer_ = std::make_unique<base::WorkerQueue>(1);
        }
        base::FileOps* ops =
            background->fileOps != nullptr ? background->fileOps : &base::SystemFileOps();
        // Tasks run in order, so a later save never lands before an earlier one.
        if (writer_->Post(
                [dir = SavedRunFolder(GetEngine()), bytes = bytes_, ops, failed = writeFailed_] {
                    if (!StoreSavedRunBytesIn(dir, bytes, *ops)) {
                        failed->store(true);
                    }
                })) {
            lastWritten_.swap(bytes_);
            return;
        }
    }
    WaitForWrites();
    if (StoreSavedRunBytes(GetEngine(), bytes_)) {
        lastWritten_.swap(bytes_);
    }
}

void RunSave::WaitForWrites() {
    // A write takes milliseconds; ten seconds means the disk is gone, and then play goes on.
    if (writer_ != nullptr && !writer_->WaitIdle(std::chrono::seconds(10))) {
        Log::Warning("The game's save is still being written after 10 seconds");
    }
}

void RunSave::Clear() {
    WaitForWrites();  // a write still on its way would bring the save back
    ClearSavedRun(GetEngine());
}

void RunSave::OnStart() {
    engine::Engine& e = GetEngine();
    PendingRun* pending = e.GetService<PendingRun>();
    if (pending == nullptr) {
        return;
    }
    const SavedRun run = pending->run;
    e.SetService<PendingRun>(nullptr);  // for this one load
    if (run.scene == e.ActiveScene().name) {
        Restore(run);
    }
}

void RunSave::Restore(const SavedRun& run) {
    engine::Engine& e = GetEngine();
    const engine::Content& content = *e.GetContent();
    FoodDrop* drop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    if (drop == nullptr) {
        Log::Warning("The saved game was not restored: this scene has no drop controller");
        return;
    }
    drop->foodList.clear();
    for (const std::string& name : run.queue) {
        drop->foodList.push_back(engine::TemplateRef{content.FindTemplate(name)});
    }
    drop->SetUnlocks({run.range, run.seen});
    engine::Vec3 at = drop->GetTransform().Position();
    at.x = run.dropperX;
    drop->GetTransform().SetPosition(at);
    if (Score* score = FindComponent<Score>(e, Objects::kScoreHeading)) {
        score->score = run.score;
    }
    if (auto* bomb = FindComponent<Bomb_Controller>(e, Objects::kBombManager)) {
        bomb->currentTntScore = run.tntCharge;
    }
    if (auto* random = FindComponent<RandomAbility>(e, Objects::kRandomAbility)) {
        random->currentRandomScore = run.randomCharge;
    }
    if (auto* upgrade = FindComponent<SpecialFoodUpgrade>(e, Objects::kSpecialUpgradeManager)) {
        upgrade->currentUpgradeScore = run.upgradeCharge;
    }
    // Hearts belong to hearts mode: a run saved in the other mode keeps this one's.
    if (GameManager* gm = GameManager::instance.Get();
        gm != nullptr && gm->diableAd == run.heartsMode) {
        gm->hearts = run.hearts;
        gm->livesTracker = run.livesTracker;
    }
    for (const SavedBody& b : run.bodies) {
        GameObject* o = e.Instantiate(engine::TemplateRef{content.FindTemplate(b.templateName)},
                                      {b.x, b.y, 0.0f}, b.rotation);
        if (o == nullptr) {
            continue;
        }
        if (auto* body = o->GetComponent<engine::Rigidbody2D>()) {
            body->SetVelocity({b.vx, b.vy});
            body->SetAngularVelocity(b.spin);
        }
        const engine::Vec3 full = o->GetTransform().LocalScale();
        if (b.scale != full.x) {
            o->GetTransform().SetLocalScale({b.scale, b.scale, b.scale});
            if (b.scale < full.x && full.x > kGrowFrom) {
                // A merge was growing it in: the rest of the growth, at the same pace.
                const float done =
                    std::clamp((b.scale - kGrowFrom) / (full.x - kGrowFrom), 0.0f, 1.0f);
                StartRoutine(Food1Controller::WaitForScale(engine::Ref<GameObject>(*o), full,
                                                           kGrowSeconds * (1.0f - done)));
            }
        }
        if (!b.marker) {
            if (auto* marker = o->GetComponent<FoodHeightMarker>()) {
                o->RemoveComponent(*marker);
            }
        }
        if (auto* bomb = o->GetComponent<Bomb_Controller>()) {
            bomb->canDetect = b.armed;
            bomb->SetFoodCounter(b.blasted);
        }
    }
    (void)e.GetRandom().SetState(run.random);  // checked non-zero when the file was read
    if (RunBook* book = RunBook::Of(e)) {
        book->RestoredFromSave();
    }
    drop->canDrop = true;
    lastWritten_ = EncodeSavedRun(run, GameIdentity().name);
    Log::Info("Saved game restored: " + run.scene + ", score " + std::to_string(run.score) + ", " +
              std::to_string(run.bodies.size()) + " in play");
}

void RunSave::OnFrame() {
    if (Ended()) {
        // The game is over unless the player continues it; a continued game saves again.
        if (!cleared_) {
            Clear();
            lastWritten_.clear();
            cleared_ = true;
        }
        return;
    }
    cleared_ = false;
    sinceSave_ += GetEngine().GetTime().UnscaledDeltaTime();
    if (sinceSave_ >= saveEvery) {
        sinceSave_ = 0.0;
        Save(true);
    }
}

void RunSave::OnAway(bool away) {
    if (away) {
        SaveNow();  // a phone may end a game in the background without a word
    }
}

void RunSave::OnQuit() {
    quitting_ = true;
    SaveNow();
}

void RunSave::OnDestroy() {
    if (!quitting_) {
        Clear();  // left through retry or the menu
    } else {
        WaitForWrites();
    }
}

}  // namespace grubtide
