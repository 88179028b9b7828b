#include "game/drop/FoodDrop.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/drop/DropperLimits.h"
#include "game/flow/AudioManager.h"
#include "game/flow/PauseMenu.h"
#include "game/loss/Bounds.h"

namespace grubtide {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Routine;

void FoodDrop::Reflect(engine::Fields& f) {
    f.Field("listSize", listSize);
    f.Field("smoothSpeed", smoothSpeed);
    f.Field("foodList", foodList);
    f.Field("dropObjects", dropObjects);
    f.Field("spawnFirst", spawnFirst_);
    f.Field("spawnSecond", spawnSecond_);
    f.Field("spawnThird", spawnThird_);
    f.Field("spawnSecondSprite", spawnSecondSprite_);
    f.Field("bounds", bounds_);
    f.Method("ButtonClick", [this] { ButtonClick(); });
    f.Method("DeleteNextFoods", [this] { DeleteNextFoods(); });
    f.Method("DestroyFoods", [this] { DestroyFoods(); });
    f.Method("UnloadUnusedAssets", [this] { UnloadUnusedAssets(); });
}

void FoodDrop::WriteState(nlohmann::json& state) const {
    nlohmann::json queue = nlohmann::json::array();
    for (const auto& t : foodList) {
        queue.push_back(t ? t.Name() : std::string());
    }
    state["queue"] = queue;
    state["canDrop"] = canDrop;
    state["foodRange"] = randomFoodRange_;
    state["drops"] = drops_;
}

FoodDrop::Unlocks FoodDrop::GetUnlocks() const {
    return {randomFoodRange_,
            {secondFoodActivate_, thirdFoodActivate_, fourthFoodActivate_, fifthFoodActivate_}};
}

void FoodDrop::SetUnlocks(const Unlocks& unlocks) {
    randomFoodRange_ = std::clamp(unlocks.range, 1, kDroppableTiers);
    secondFoodActivate_ = unlocks.seen[0];
    thirdFoodActivate_ = unlocks.seen[1];
    fourthFoodActivate_ = unlocks.seen[2];
    fifthFoodActivate_ = unlocks.seen[3];
}

void FoodDrop::OnLoad() {
    engine::Engine& e = GetEngine();
    e.GetTime().SetTimeScale(1.0);
    audioManager = FindComponent<AudioManager>(e, Objects::kAudioManager);
    randomFoodRange_ = 1;
    for (int i = 0; i < listSize; ++i) {
        Log::Info("Adding food at index: " + std::to_string(i));
        AddFoodToList();
    }
    limits_ = GetGameObject().GetComponent<DropperLimits>();
    pauseMenu = FindComponent<PauseMenu>(e, Objects::kPauseBtn);
    if (pauseMenu) {
        pauseMenu->SetEnabled(false);
    }
    canDrop = true;
}

void FoodDrop::AddFoodToList() {
    if (dropObjects.empty()) {
        foodList.emplace_back();  // dropping it logs "Null"
        return;
    }
    const int range = std::min<int>(randomFoodRange_, static_cast<int>(dropObjects.size()));
    const int r = GetEngine().GetRandom().Range(0, range);
    foodList.push_back(dropObjects[static_cast<size_t>(r)]);
}

void FoodDrop::OnFrame() {
    ShowFoods();
    engine::Engine& e = GetEngine();
    struct Unlock {
        int tier;
        bool* flag;
    };
    const Unlock unlocks[] = {{2, &secondFoodActivate_},
                              {3, &thirdFoodActivate_},
                              {4, &fourthFoodActivate_},
                              {5, &fifthFoodActivate_}};
    // Which tags the active objects carry changes only as objects come, go or switch (a food's
    // tag is its template's): look again only then, not through every object every frame.
    if (e.StructureVersion() != unlocksCheckedAt_) {
        unlocksCheckedAt_ = e.StructureVersion();
        for (const auto& u : unlocks) {
            if (!*u.flag && e.FindWithTag(FoodTag(u.tier)) != nullptr) {
                randomFoodRange_ = u.tier;
                *u.flag = true;
            }
        }
    }
    if (GameObject* third = currentThirdFood_.Get()) {
        if (auto* sprite = third->GetComponent<engine::SpriteRenderer>()) {
            sprite->color.a = 0.0f;
        }
    }
}

namespace {

engine::Vec3 PositionOf(const engine::Ref<GameObject>& point, const GameObject& fallback) {
    return point ? point->GetTransform().Position() : fallback.GetTransform().Position();
}

// The pictures a template's sprite shows (its first SpriteRenderer's), read from the content.
void PicturesOf(engine::TemplateRef t, std::string* sprite, std::string* upright) {
    sprite->clear();
    upright->clear();
    if (!t) {
        return;
    }
    // Looked up in place: json's value() would copy the whole list every time.
    const auto components = t.get->definition.find("components");
    if (components == t.get->definition.end() || !components->is_array()) {
        return;
    }
    for (const nlohmann::json& c : *components) {
        const auto type = c.find("type");
        if (type != c.end() && type->is_string() &&
            type->get_ref<const std::string&>() == "SpriteRenderer") {
            *sprite = c.value("sprite", "");
            *upright = c.value("uprightSprite", "");
            return;
        }
    }
}

void SetAlpha(GameObject& o, float alpha) {
    if (auto* sprite = o.GetComponent<engine::SpriteRenderer>()) {
        sprite->color.a = alpha;
    }
}

}  // namespace

void FoodDrop::ShowFoods() {
    engine::Engine& e = GetEngine();
    GameObject& self = GetGameObject();
    auto entry = [&](size_t i) {
        return i < foodList.size() ? foodList[i] : engine::TemplateRef{};
    };
    // The preview area shows the next item, queue entry 1, whichever preview is made.
    auto handPicture = [&] { ShowNext(true); };

    if (!currentFirstFood_) {
        if (auto t = entry(0)) {
            currentFirstFood_ = e.Instantiate(t, PositionOf(spawnFirst_, self));
        }
    } else {
        currentFirstFood_->GetTransform().SetPosition(PositionOf(spawnFirst_, self));
        currentFirstFood_->SetActive(true);
    }

    if (!currentSecondFood) {
        if (auto t = entry(1)) {
            currentSecondFood = e.Instantiate(t, PositionOf(spawnSecond_, self));
            handPicture();
            if (currentSecondFood) {
                currentSecondFood->SetActive(false);
            }
        }
    } else {
        currentSecondFood->GetTransform().SetPosition(PositionOf(spawnSecond_, self));
        currentSecondFood->SetActive(true);
        SetAlpha(*currentSecondFood, 0.0f);
    }

    if (!currentThirdFood_) {
        if (auto t = entry(2)) {
            currentThirdFood_ = e.Instantiate(t, PositionOf(spawnThird_, self));
            handPicture();
            if (currentSecondFood) {
                currentSecondFood->SetActive(false);
            }
        }
    } else {
        currentThirdFood_->GetTransform().SetPosition(PositionOf(spawnThird_, self));
        currentThirdFood_->SetActive(true);
    }

    for (auto* preview :
         {currentFirstFood_.Get(), currentSecondFood.Get(), currentThirdFood_.Get()}) {
        if (preview != nullptr) {
            if (auto* body = preview->GetComponent<engine::Rigidbody2D>()) {
                body->SetSimulated(false);
            }
        }
    }
    // An ability writes entry 1 between drops; the area keeps up, so it never promises a food
    // the bomb has replaced.
    ShowNext(false);
}

void FoodDrop::ShowNext(bool always) {
    const engine::TemplateRef next = foodList.size() > 1 ? foodList[1] : engine::TemplateRef{};
    if (!spawnSecondSprite_ || (!always && next == shownNext_)) {
        return;
    }
    shownNext_ = next;
    PicturesOf(next, &spawnSecondSprite_->sprite, &spawnSecondSprite_->uprightSprite);
}

bool FoodDrop::GateOpen() const {
    return !bounds_ || bounds_->canClick;
}

bool FoodDrop::Paused() const {
    return pauseMenu && pauseMenu->isPaused;
}

bool FoodDrop::ReleaseWouldDrop() const {
    return canDrop && GateOpen() && !Paused() && GetEngine().GetTime().TimeScale() == 1.0;
}

double FoodDrop::CoolingLeft() const {
    if (coolings_ == 0) {
        return 0.0;
    }
    return std::max(0.0, coolingEndsAt_ - GetEngine().GetTime().ScaledTime());
}

void FoodDrop::OnPhysicsStep() {
    // With no finger down MoveDP does nothing, so the pointer test is left out too: it would
    // hit-test every step and log "Clicked on UI" every step while the mouse rests on a button.
    if (GetEngine().GetInput().TouchCount() == 0) {
        return;
    }
    // One step may test the pointer up to four times, all at the same touch: hit-test once.
    stepHits_ = StepHits::Unknown;
    if (canDrop && GateOpen() && !IsPointerOverUIObject()) {
        MoveDP();
    }
    stepHits_ = StepHits::Off;
}

void FoodDrop::MoveDP() {
    engine::Engine& e = GetEngine();
    const engine::Input& input = e.GetInput();
    if (IsPointerOverUIObject() || input.TouchCount() == 0 || Paused() ||
        e.GetTime().TimeScale() != 1.0) {
        return;
    }
    const engine::Touch touch = input.GetTouch(0);
    const bool lifted = touch.phase == engine::TouchPhase::Ended;
    // The lift aims too: a quick tap may go down and up with no step in between, and a phone
    // sends a finger's last move with its lift, so the food goes where the finger left.
    if (canDrop) {
        const engine::Vec3 world =
            engine::ScreenToWorld(e, {touch.position.x, touch.position.y, 0.0f});
        engine::Transform& t = GetTransform();
        const engine::Vec3 current = t.Position();
        targetPosition_ = {world.x, current.y, current.z};
        t.SetPosition(current + (targetPosition_ - current) * smoothSpeed);
        if (limits_) {
            limits_->KeepInside();  // before a drop in this very step
        }
    }
    if (!IsPointerOverUIObject() && lifted && GateOpen()) {
        ButtonClick();
    }
}

bool FoodDrop::IsPointerOverUIObject() const {
    if (stepHits_ == StepHits::Off || stepHits_ == StepHits::Unknown) {
        engine::Engine& e = GetEngine();
        const engine::Input& input = e.GetInput();
        const engine::Vec2 pointer =
            input.TouchCount() > 0 ? input.GetTouch(0).position : input.PointerPosition();
        e.GetUi().HitTest(pointer, hits_);
        const bool over = std::any_of(hits_.begin(), hits_.end(), [](const engine::UiHit& hit) {
            return hit.object != nullptr && hit.object->CompareTag(Tags::kButton);
        });
        if (stepHits_ == StepHits::Unknown) {
            stepHits_ = over ? StepHits::OverButton : StepHits::Clear;
        }
        if (!over) {
            return false;
        }
    } else if (stepHits_ == StepHits::Clear) {
        return false;
    }
    Log::Info("Clicked on UI");  // every test over a button says so, as each did on its own
    return true;
}

void FoodDrop::ButtonClick() {
    if (foodList.empty() || !canDrop || IsPointerOverUIObject()) {
        return;
    }
    DropFood(foodList.front());
    foodList.erase(foodList.begin());
    AddFoodToList();
    DeleteNextFoods();
}

void FoodDrop::DropFood(engine::TemplateRef food) {
    if (!canDrop) {
        return;
    }
    canDrop = false;
    if (!food) {
        Log::Info("Null");
        return;
    }
    const engine::Vec3 p = GetTransform().Position();
    GetEngine().Instantiate(food, {p.x, p.y, 0.0f});
    ++drops_;
    if (audioManager && audioManager->audioSource) {
        audioManager->audioSource->PlayOneShot(audioManager->drop);
    }
    StartRoutine(UnloadResources());
    StartRoutine(DelayedAction());
}

void FoodDrop::DeleteNextFoods() {
    for (auto* preview :
         {currentFirstFood_.Get(), currentSecondFood.Get(), currentThirdFood_.Get()}) {
        if (preview != nullptr) {
            GetEngine().Destroy(*preview);
        }
    }
}

void FoodDrop::DestroyFoods() {
    engine::Engine& e = GetEngine();
    const int foodLayer = e.NameToLayer(Layers::kFood);
    std::vector<GameObject*> foods = e.FindAllInLayer(foodLayer);
    // A food already on its way out (blasted, cleared, taken by the lid) would be no removal.
    std::erase_if(foods, [](const GameObject* o) { return o->IsDestroying(); });
    const size_t n = std::min<size_t>(5, foods.size());
    for (size_t i = 0; i < n; ++i) {
        const int pick = e.GetRandom().Range(0, static_cast<int>(foods.size()));
        e.Destroy(*foods[static_cast<size_t>(pick)]);
        foods.erase(foods.begin() + pick);
    }
}

Routine FoodDrop::DelayedAction() {
    co_await engine::BindTo{this};
    ++coolings_;
    coolingEndsAt_ = GetEngine().GetTime().ScaledTime() + kCoolingSeconds;
    co_await engine::WaitSeconds{kCoolingSeconds};
    --coolings_;
    canDrop = true;
}

Routine FoodDrop::ResumeWait() {
    co_await engine::BindTo{this};
    co_await engine::WaitSeconds{0.1};
    // A press of an ability button (or a pause) during the cooling must not shorten it: the
    // cooling's own end opens dropping then.
    if (coolings_ == 0) {
        canDrop = true;
    }
    if (bounds_) {
        bounds_->canClick = true;
    }
}

void FoodDrop::UnloadUnusedAssets() {
    StartRoutine(UnloadResources());
}

Routine FoodDrop::UnloadResources() {
    co_await engine::BindTo{this};
    Log::Info("Starting to unload unused assets.");
    engine::AsyncOp op = GetEngine().UnloadUnusedAssets();
    co_await engine::WaitFor{op};
    Log::Info("Unused assets unloaded successfully.");
}

}  // namespace grubtide
