/*
 * Owns every live game object and drives the game one frame at a time. Objects are built in a
 * staged list, then adopted into one list kept in id order, which is where their load and enable
 * hooks run; start, step and frame hooks follow from the frame loop. Changes to who may be called
 * raise a structure version, and the cached hook lists are rebuilt when their stamp no longer
 * matches it. Deletion is mostly deferred: destroy requests are queued and carried out at a fixed
 * point in the frame, so loops over objects and components can keep using indexes while hooks run.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>

#include "base/FileOps.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/settings/Settings.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Walks (o and) its descendants, parents first, in child order.
template <class F>
void ForTree(GameObject& o, F&& f) {
    f(o);
    const auto children = o.GetTransform().Children();  // copy: f may reparent
    for (GameObject* child : children) {
        ForTree(*child, f);
    }
}

}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      registry_(std::make_unique<ComponentRegistry>()),
      audio_(std::make_unique<Audio>()),
      haptics_(std::make_unique<Haptics>()),
      ui_(std::make_unique<UiSystem>(*this)),
      scheduler_(std::make_unique<RoutineScheduler>(time_)),
      scenes_(std::make_unique<SceneLoader>(*this)),
      dispatcher_(std::make_unique<Dispatcher>()) {
    // Both settings stores below are built on this directory, so an empty one is filled in before
    // either is made.
    if (config_.prefDir.empty()) {
        config_.prefDir = PreferenceDir(config_.app);
    }
    settings_ = std::make_unique<Settings>(config_.prefDir, config_.app.name);
    preferences_ =
        std::make_unique<Settings>(config_.prefDir, config_.app.name, nullptr, "preferences");
    physics_ = std::make_unique<Physics>(*this);
    // A nameless scene with build index -1 is active from the start, so objects adopted before the
    // first scene load still have a scene to belong to.
    activeScene_ = std::make_shared<SceneInfo>(SceneInfo{"", -1, true, nextSceneHandle_++});
    keptScene_ = std::make_shared<SceneInfo>(SceneInfo{kKeptSceneName, -1, true, 0});
    RegisterEngineComponents(*registry_);
}

Engine::~Engine() {
    physics_->StopEvents();  // teardown deletes objects: no trigger exits to the survivors
    scheduler_->DestroyAll();
    // Delete roots with their trees; OnDestroy runs for each component.
    while (!objects_.empty()) {
        // Climbing to the root first means a whole tree goes in one call. Each turn removes at
        // least one object, and objects that a destroy hook creates join the list and are taken by
        // a later turn.
        GameObject* root = objects_.back().get();
        while (root->GetTransform().Parent() != nullptr) {
            root = root->GetTransform().Parent();
        }
        DeleteObjectTree(*root);
    }
    // Last: components may still have used the run's services in their destroy hooks.
    services_.clear();
}

// Holds one slot per type: setting a type again replaces its service and drops this reference to
// the old one. A null service leaves an empty slot, which a lookup reports just like a missing
// type.
void Engine::SetServiceSlot(std::type_index type, std::shared_ptr<void> service) {
    for (auto& [slotType, slot] : services_) {
        if (slotType == type) {
            slot = std::move(service);
            return;
        }
    }
    services_.emplace_back(type, std::move(service));
}

void* Engine::FindServiceSlot(std::type_index type) const {
    for (const auto& [slotType, slot] : services_) {
        if (slotType == type) {
            return slot.get();
        }
    }
    return nullptr;
}

void Engine::SetContent(std::unique_ptr<Content> content) {
    content_ = std::move(content);
    // Gravity and layer pairs are handed to physics here, when the content is set. Null content
    // leaves the physics settings as they were.
    if (content_ != nullptr) {
        const ProjectSettings& project = content_->Project();
        // Content gives metres per second squared; physics takes world units.
        physics_->SetGravity(project.gravity * kPixelsPerMetre);
        for (const auto& pair : project.ignoreLayerPairs) {
            physics_->SetLayersCollide(pair[0], pair[1], false);
        }
    }
}

// Gives -1 both for an unknown name and when there is no content yet.
int Engine::NameToLayer(std::string_view name) const {
    if (content_ == nullptr) {
        return -1;
    }
    auto it = content_->Project().layers.find(name);
    return it == content_->Project().layers.end() ? -1 : it->second;
}

// ----- objects -----

std::unique_ptr<GameObject> Engine::NewStagedObject(std::string name) {
    // The id is taken at creation, not at adoption, so an object staged early can be adopted after
    // one with a higher id. While building_ is set, changes of active or enabled state run no
    // hooks; adoption catches up on them.
    auto o = std::make_unique<GameObject>(*this, nextId_++, std::move(name));
    o->building_ = true;
    return o;
}

GameObject& Engine::CreateObject(std::string name) {
    std::vector<std::unique_ptr<GameObject>> staged;
    staged.push_back(NewStagedObject(std::move(name)));
    GameObject& o = *staged.back();
    Adopt(std::move(staged));
    return o;
}

void Engine::Adopt(std::vector<std::unique_ptr<GameObject>> staged,
                   std::shared_ptr<SceneInfo> scene) {
    AdoptFrom(staged, std::move(scene));
}

// Takes the list by reference and leaves it empty with its capacity, which lets Instantiate reuse
// one buffer. A null scene means the active one. Hooks start only once all objects are listed,
// wired to their components and no longer marked as building, so a hook can already find the
// others in its batch.
void Engine::AdoptFrom(std::vector<std::unique_ptr<GameObject>>& staged,
                       std::shared_ptr<SceneInfo> scene) {
    if (scene == nullptr) {
        scene = activeScene_;
    }
    // The objects adopted, for their hooks: a handful mostly, kept here without the heap.
    constexpr size_t kInline = 16;
    std::array<GameObject*, kInline> inlineAdopted{};
    std::vector<GameObject*> moreAdopted;
    const size_t count = staged.size();
    if (count > kInline) {
        moreAdopted.resize(count);
    }
    // Up to 16 objects use the array on the stack; with 17 the vector supplies the storage. The
    // pointers are needed because staged is emptied before the hooks run.
    GameObject** adoptedData = count > kInline ? moreAdopted.data() : inlineAdopted.data();
    const std::span<GameObject*> adopted(adoptedData, count);
    size_t at = 0;
    for (auto& o : staged) {
        o->scene_ = scene;
        for (auto& c : o->components_) {
            c->gameObject_ = o.get();
            c->transform_ = &o->GetTransform();
            c->loadedScene_ = scene;
        }
        adopted[at++] = o.get();
        objects_.push_back(std::move(o));
    }
    staged.clear();
    // Ids grow with creation, so appending keeps id order unless a staged object was made
    // before another object was adopted; restore the order in that case.
    if (!std::is_sorted(objects_.begin(), objects_.end(),
                        [](auto& a, auto& b) { return a->Id() < b->Id(); })) {
        std::stable_sort(objects_.begin(), objects_.end(),
                         [](auto& a, auto& b) { return a->Id() < b->Id(); });
    }
    for (GameObject* o : adopted) {
        o->building_ = false;
    }
    ++structureVersion_;
    // Load hooks in the given (file) order, then enable hooks of active ones.
    for (GameObject* o : adopted) {
        // The count is fixed before the hooks, so components they add are not visited here;
        // OnComponentAdded runs their hooks. Indexing is needed because such an addition can move
        // the vector's storage.
        const size_t n = o->components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component& c = *o->components_[i];
            if (!c.loaded_ && !c.removed_) {
                c.loaded_ = true;
                c.OnLoad();
            }
            // OnLoad may have switched the component off and on again, which already ran OnEnable;
            // the flag prevents a second call.
            if (c.IsActiveAndEnabled() && !c.enableNotified_) {
                NotifyEnable(c);
            }
        }
    }
    pendingStarts_ = true;
}

// Load and enable hooks run at once, inside the call that adds the component, while OnStart waits
// for the next round of starts. OnLoad runs even if the object is inactive.
void Engine::OnComponentAdded(Component& c) {
    ++structureVersion_;
    c.loadedScene_ = c.gameObject_->scene_;
    c.loaded_ = true;
    c.OnLoad();
    if (c.IsActiveAndEnabled() && !c.enableNotified_) {
        NotifyEnable(c);
    }
    pendingStarts_ = true;
}

void Engine::NotifyEnable(Component& c) {
    // Set before the hook, so a component that disables itself inside OnEnable still gets its
    // matching OnDisable.
    c.enableNotified_ = true;
    c.OnEnable();
}

// Does nothing unless OnEnable was notified before, so the two hooks pair up and callers need not
// check whether the component was ever enabled.
void Engine::NotifyDisable(Component& c) {
    if (c.enableNotified_) {
        c.enableNotified_ = false;
        c.OnDisable();
    }
}

// The caller passes the state from before its change. Switching an object under an inactive parent
// changes nothing in the hierarchy and ends here. Otherwise the whole subtree is visited, since
// descendants depend on this object, and each component is judged by its own resulting state: a
// child that is itself switched off stays off when its parent comes on.
void Engine::OnActiveChanged(GameObject& object, bool wasActive) {
    const bool nowActive = object.ActiveInHierarchy();
    if (nowActive == wasActive) {
        return;
    }
    ++structureVersion_;
    ForTree(object, [&](GameObject& o) {
        if (o.building_) {
            return;
        }
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (!c.loaded_ || c.removed_) {
                continue;
            }
            if (c.IsActiveAndEnabled() && !c.enableNotified_) {
                NotifyEnable(c);
            } else if (!c.IsActiveAndEnabled()) {
                NotifyDisable(c);
            }
        }
    });
    pendingStarts_ = true;
}

void Engine::OnTransformMoved(GameObject& object) {
    physics_->NoteMoved(object);
}

void Engine::OnEnabledChanged(Component& c) {
    // Components not loaded yet get their enable hook after OnLoad, and removed ones have already
    // had their last disable.
    if (!c.loaded_ || c.removed_ || c.gameObject_->building_) {
        return;
    }
    ++structureVersion_;
    if (c.IsActiveAndEnabled() && !c.enableNotified_) {
        NotifyEnable(c);
        pendingStarts_ = true;
    } else if (!c.IsActiveAndEnabled()) {
        NotifyDisable(c);
    }
}

GameObject* Engine::Instantiate(TemplateRef tmpl, Vec3 position, float rotation) {
    if (!tmpl) {
        Log::Error("Instantiate: no template given");
        return nullptr;
    }
    if (content_ == nullptr) {
        Log::Error("Instantiate: no content loaded");
        return nullptr;
    }
    // A kept buffer: adopting empties it before any hook runs, so a hook that instantiates
    // in turn finds it free.
    std::vector<std::unique_ptr<GameObject>>& staged = instantiateBuffer_;
    std::string error;
    // A build that yields no objects counts as a failure too. Clearing drops whatever was built
    // before the error, so the next call starts with an empty buffer.
    if (!content_->BuildTemplate(*this, *tmpl.get, staged, &error) || staged.empty()) {
        staged.clear();
        Log::Error("Instantiate \"" + tmpl.Name() + "\": " + error);
        return nullptr;
    }
    GameObject* root = staged.front().get();
    constexpr std::string_view kClone = "(Clone)";
    root->name.reserve(tmpl.Name().size() + kClone.size());  // one allocation, not two
    root->name = tmpl.Name();
    root->name += kClone;
    // Placed before adoption, so OnLoad and OnEnable already see the final position and rotation.
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
    AdoptFrom(staged, nullptr);
    // Adoption moved only the owning pointer, so root still points at the object. Its hooks may
    // already have asked for its destruction, which is then still queued.
    return root;
}

GameObject* Engine::Instantiate(std::string_view templateName, Vec3 position, float rotation) {
    const Template* t = content_ != nullptr ? content_->FindTemplate(templateName) : nullptr;
    if (t == nullptr) {
        Log::Error("Instantiate: unknown template \"" + std::string(templateName) + "\"");
        return nullptr;
    }
    return Instantiate(TemplateRef{t}, position, rotation);
}

// A delay is measured in scaled time: 2 seconds requested at 10 falls due at 12, and waits while
// scaled time stands still. Without a delay the object is queued for the next ApplyDestroys, and
// destroying_ keeps repeated requests from queueing it twice.
void Engine::Destroy(GameObject& object, double delaySeconds) {
    if (delaySeconds > 0.0) {
        delayedDestroys_.push_back({Ref<GameObject>(object), time_.scaledTime_ + delaySeconds});
        return;
    }
    if (object.destroying_) {
        return;
    }
    object.destroying_ = true;
    endOfFrameDestroys_.emplace_back(object);
}

// Disable and destroy hooks run right away, but the component stays in its object's list until
// ApplyDestroys. A hook can therefore destroy its own component and return normally, and walks by
// index are not upset.
void Engine::Destroy(Component& c) {
    if (c.removed_) {
        return;
    }
    // Set before the hooks, so a hook that destroys the same component again returns at the check
    // above.
    c.removed_ = true;
    ++structureVersion_;
    if (c.gameObject_ != nullptr) {
        c.gameObject_->ComponentsChanged();
    }
    StopAllRoutines(c);
    NotifyDisable(c);
    if (c.loaded_) {
        c.OnDestroy();
    }
    removedComponents_.push_back(&c);
}

// Applies to the whole tree from the root, because ReplaceScene decides by the root's scene alone.
// Components keep loadedScene_, the scene they came with.
void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->GetTransform().Parent() != nullptr) {
        root = root->GetTransform().Parent();
    }
    ForTree(*root, [&](GameObject& o) { o.scene_ = keptScene_; });
}

// Looks at active objects only; when several share the name, the one with the lowest id wins
// because the list is in id order.
GameObject* Engine::Find(std::string_view name) const {
    for (auto& o : objects_) {
        if (o->name == name && o->ActiveInHierarchy()) {
            return o.get();
        }
    }
    return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_) {
        if (o->CompareTag(tag) && o->ActiveInHierarchy()) {
            return o.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_) {
        if (o->CompareTag(tag) && o->ActiveInHierarchy()) {
            out.push_back(o.get());
        }
    }
    return out;
}

std::vector<GameObject*> Engine::FindAllInLayer(int layer) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_) {
        if (o->Layer() == layer && o->ActiveInHierarchy()) {
            out.push_back(o.get());
        }
    }
    return out;
}

// A binary search that relies on the id order AdoptFrom keeps. Finds inactive objects as well, and
// gives null for an id no longer in the list.
GameObject* Engine::FindById(int id) const {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const auto& o, int v) { return o->Id() < v; });
    return (it != objects_.end() && (*it)->Id() == id) ? it->get() : nullptr;
}

namespace {

// Where a component stands in id order: its object's id, then its place among the object's
// components.
std::pair<int, size_t> IdOrder(const Component& c) {
    const GameObject& o = c.GetGameObject();
    size_t at = 0;
    while (at < o.Components().size() && o.Components()[at].get() != &c) {
        ++at;
    }
    return {o.Id(), at};
}

}  // namespace

// Keeps cameras in id order whatever order they are added in: with cameras on objects 3 and 9, one
// on object 5 goes between them. Adding the same camera again changes nothing.
void Engine::AddCamera(Camera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), &camera) != cameras_.end()) {
        return;
    }
    const auto key = IdOrder(camera);
    const auto it = std::find_if(cameras_.begin(), cameras_.end(),
                                 [&](const Camera* c) { return key < IdOrder(*c); });
    cameras_.insert(it, &camera);
}

void Engine::RemoveCamera(const Camera& camera) {
    std::erase(cameras_, &camera);
}

// ----- scenes -----

AsyncOp Engine::LoadScene(std::string_view name) {
    return scenes_->Request(name);
}

AsyncOp Engine::LoadScene(int buildIndex) {
    return scenes_->Request(buildIndex);
}

bool Engine::LoadSceneNow(std::string_view name, std::string* error) {
    return scenes_->LoadNow(name, error);
}

void Engine::Vibrate(std::span<const int> pattern) {
    haptics_->Play(pattern, reduceMotion_);
}

void Engine::SetSceneLoadGate(std::function<bool()> ready) {
    scenes_->SetGate(std::move(ready));
}

// Needs content to be set, for the build index. The old scene is fully deleted before the new one
// becomes active, so its destroy hooks still run under the old scene, and the new objects' hooks
// run last.
void Engine::ReplaceScene(std::string_view name, std::vector<std::unique_ptr<GameObject>> staged) {
    // Everything not kept goes, with the usual destroy hooks.
    for (auto& o : objects_) {
        if (o->scene_ != keptScene_ && o->GetTransform().Parent() == nullptr) {
            o->destroying_ = true;
        }
    }
    // Gathered first because each deletion erases from objects_. Kept roots already queued for
    // destruction are included, which is why this tests destroying_ and not the scene.
    std::vector<GameObject*> roots;
    roots.reserve(objects_.size());
    for (auto& o : objects_) {
        if (o->destroying_ && o->GetTransform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    for (GameObject* root : roots) {
        DeleteObjectTree(*root);
    }
    endOfFrameDestroys_.clear();
    physics_->ResetIfEmpty();
    // Components share ownership of their scene's info, so kept ones from the old scene can still
    // read it and see that it is no longer loaded.
    activeScene_->loaded = false;
    activeScene_ = std::make_shared<SceneInfo>(
        SceneInfo{std::string(name), content_->BuildIndexOf(name), true, nextSceneHandle_++});
    input_.ForgetRelease();
    // Called between the two scenes: the old objects are gone and no hook of the new ones has run.
    if (sceneStarting_) {
        sceneStarting_(*activeScene_);
    }
    Adopt(std::move(staged), activeScene_);
}

AsyncOp Engine::UnloadUnusedAssets() {
    auto op = std::allocate_shared<AsyncOperation>(recycled::Allocator<AsyncOperation>());
    // Marked done after the destroys of the next frame that is not held, so the caller first gets
    // an unfinished operation.
    assetUnloads_.push_back(op);
    return op;
}

// ----- routines and dispatched work -----

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    return scheduler_->Start(owner, std::move(routine));
}

void Engine::StopRoutine(const Component& owner, RoutineHandle handle) {
    scheduler_->Stop(owner, handle);
}

void Engine::StopAllRoutines(const Component& owner) {
    scheduler_->StopAll(owner);
}

void Engine::Dispatch(std::function<void()> work) {
    dispatcher_->Post(std::move(work));
}

void Engine::RunDispatched() {
    dispatcher_->RunPending();
}

// ----- the frame -----

template <class F>
void Engine::ForEachActiveComponent(std::uint8_t hook, F&& f, size_t firstObject,
                                    size_t firstComponent, size_t endObject) {
    // f returns whether it ran a hook; only then can the object have been switched off.
    ++walkDepth_;
    // Both this count and the component count below are taken up front, so objects and components
    // added by a hook are not visited until a later walk.
    const size_t n = std::min(objects_.size(), endObject);
    for (size_t i = firstObject; i < n; ++i) {
        GameObject& o = *objects_[i];
        const std::uint32_t mask = hook == 0 ? ~0u : o.HookMask(hook);
        const size_t first = i == firstObject ? firstComponent : 0;
        if (mask == 0 || !o.ActiveInHierarchy()) {
            continue;
        }
        const size_t m = o.components_.size();
        for (size_t j = first; j < m; ++j) {
            if ((mask & GameObject::HookBit(j)) == 0) {
                continue;  // a component whose hook does nothing: not even read
            }
            Component& c = *o.components_[j];
            // The hierarchy is checked again only after a hook really ran. If that hook switched
            // the object off, its remaining components are skipped.
            if (c.enabled_ && !c.removed_ && c.loaded_ && f(c) && !o.ActiveInHierarchy()) {
                break;
            }
        }
        // Refreshed only after the object's components are done, as the loop above works from its
        // own copy of the mask.
        if (o.hooksToCheck_) {
            o.hooksToCheck_ = false;
            o.RefreshHooks();
        }
    }
    --walkDepth_;
}

// Collects just the started components that use the hook, in object and then component order. The
// bare pointers hold only while structureVersion_ equals the stamp, which is why deletions raise
// that version.
void Engine::BuildHookList(HookList& list, Component::Hook hook) {
    list.items.clear();
    for (auto& object : objects_) {
        GameObject& o = *object;
        if (o.hooksToCheck_) {
            o.hooksToCheck_ = false;
            o.RefreshHooks();
        }
        const std::uint32_t mask = o.HookMask(hook);
        if (mask == 0 || !o.ActiveInHierarchy()) {
            continue;
        }
        for (size_t j = 0; j < o.components_.size(); ++j) {
            Component& c = *o.components_[j];
            if ((mask & GameObject::HookBit(j)) != 0 && c.enabled_ && !c.removed_ && c.loaded_ &&
                c.started_ && c.MayUse(hook)) {
                list.items.push_back(&c);
            }
        }
    }
    list.builtAt = structureVersion_;
}

template <class F>
void Engine::WalkHook(HookList& list, Component::Hook hook, F&& f) {
    // While nothing changes, the same list serves frame after frame and the objects are not
    // scanned at all.
    if (list.builtAt != structureVersion_) {
        BuildHookList(list, hook);
    }
    const std::uint64_t version = structureVersion_;
    const size_t objectsAtStart = objects_.size();
    ++walkDepth_;
    const size_t n = list.items.size();
    for (size_t k = 0; k < n; ++k) {
        Component& c = *list.items[k];
        f(c);
        // After a change the list's remaining pointers may be out of date, so none of them is read
        // again. c itself is still there, since destroying it only queues its removal.
        if (structureVersion_ == version) {
            continue;
        }
        // The call changed who may be called: go on from just after c as the full walk would.
        GameObject& o = c.GetGameObject();
        const auto at = std::lower_bound(objects_.begin(), objects_.end(), o.Id(),
                                         [](const auto& x, int id) { return x->Id() < id; });
        const auto i = static_cast<size_t>(at - objects_.begin());
        // Say c is component 1 of the object at index 4. If the object is still active the walk
        // resumes at object 4, component 2; if it was switched off, at object 5, component 0.
        // Objects added since the start are left out by objectsAtStart.
        if (!o.ActiveInHierarchy()) {
            ForEachActiveComponent(hook, f, i + 1, 0, objectsAtStart);
            break;
        }
        const auto& components = o.components_;
        const auto j =
            static_cast<size_t>(std::find_if(components.begin(), components.end(),
                                             [&](const auto& x) { return x.get() == &c; }) -
                                components.begin());
        ForEachActiveComponent(hook, f, i, j + 1, objectsAtStart);
        break;
    }
    --walkDepth_;
}

void Engine::RunPendingStarts() {
    // Objects that an OnStart makes (a saved game put back) start in a round of their own right
    // after, before the step or frame that follows: a contact they make in that step must find
    // them started, or it is lost (a contact begins once). A few rounds at most, so starts that
    // keep making objects cannot hold the frame; what is left starts at the next point.
    constexpr int kRounds = 4;
    for (int round = 0; pendingStarts_ && round < kRounds; ++round) {
        // Cleared before the walk, so that objects adopted by an OnStart set it again and bring
        // about another round. If the fourth round sets it too, it stays set for the next call.
        pendingStarts_ = false;
        bool started = false;
        ForEachActiveComponent(0, [&started](Component& c) {
            if (c.started_) {
                return false;
            }
            c.started_ = true;
            started = true;
            c.OnStart();
            return true;
        });
        if (started) {
            // Hook lists hold only started components, so newly started ones would be left out
            // without a rebuild.
            ++structureVersion_;
        }
    }
}

void Engine::RunPhysicsSteps() {
    // Unspent time carries over to later frames: if the accumulator holds two and a half steps,
    // two run and half a step stays. The slack lets a step run when rounding leaves the sum a hair
    // short. The time scale is read again for each step, so a hook that sets it to zero stops the
    // loop.
    time_.accumulator_ += time_.deltaTime_;
    while (time_.timeScale_ > 0.0 && time_.accumulator_ + Time::kSlack >= Time::kFixedStep) {
        time_.accumulator_ -= Time::kFixedStep;
        // Repeated for each step, because hooks and contacts of the step before may have made
        // objects.
        RunPendingStarts();
        input_.BeginStep();
        time_.inPhysicsStep_ = true;
        WalkHook(stepList_, Component::kHookPhysicsStep, [](Component& c) {
            // The prepared list has already checked both conditions, but the full walk that
            // WalkHook falls back on has not.
            if (!c.started_ || !c.MayUse(Component::kHookPhysicsStep)) {
                return false;
            }
            c.OnPhysicsStep();
            return true;
        });
        physics_->Step(Time::kFixedStep);
        physics_->DeliverEvents();
        time_.inPhysicsStep_ = false;
        input_.EndStep();
    }
    if (time_.timeScale_ <= 0.0) {
        // Frozen time keeps at most one step in hand. If a hook freezes the game with three steps
        // still due, one is left, so resuming does not begin with a burst.
        time_.accumulator_ = std::min(time_.accumulator_, Time::kFixedStep);
        input_.MarkFrozenFrame();
    }
}

void Engine::RunFrameHooks() {
    // Physics events may have made objects since the last step; they are started here, before
    // their first OnFrame.
    RunPendingStarts();
    WalkHook(frameList_, Component::kHookFrame, [](Component& c) {
        if (!c.started_ || !c.MayUse(Component::kHookFrame)) {
            return false;
        }
        c.OnFrame();
        return true;
    });
}

// Works in phases over the whole tree: hooks, trigger exits, unlinking, ending lifelines, and only
// then freeing. Each phase may still read all objects of the tree, so nothing may be freed
// earlier.
void Engine::DeleteObjectTree(GameObject& root) {
    // Children first go with their parent; hooks run parent first.
    ++structureVersion_;
    std::vector<GameObject*> nested;  // a deletion inside another's hooks walks its own list
    const bool outermost = !deletingTree_;
    std::vector<GameObject*>& tree = outermost ? deleteTree_ : nested;
    deletingTree_ = true;
    tree.clear();
    ForTree(root, [&](GameObject& o) { tree.push_back(&o); });
    for (GameObject* o : tree) {
        // The size is read again each time, so a component that a hook adds to this object is torn
        // down as well.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.removed_) {
                continue;
            }
            c.removed_ = true;
            o->ComponentsChanged();
            NotifyDisable(c);
            // OnDestroy is only for components that had their OnLoad.
            if (c.loaded_) {
                c.OnDestroy();
            }
        }
    }
    // Trigger exits of the tree's colliders, while they and their objects can still be read.
    physics_->DeliverExits();
    // Physics would otherwise keep a note of a move for an object about to be freed.
    for (GameObject* o : tree) {
        if (o->GetTransform().MoveNoted()) {
            physics_->ForgetMoved(*o);
        }
    }
    // Only the root has a parent that survives; the links inside the tree go with it.
    if (GameObject* parent = root.GetTransform().Parent()) {
        auto& siblings = parent->GetTransform().children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root), siblings.end());
        root.GetTransform().parent_ = nullptr;
    }
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            c->EndLifeline();
        }
        o->EndLifeline();
    }
    // Components destroyed earlier and still waiting are freed with their objects below. Left in
    // this list, they would be reached again by ApplyDestroys after they were gone.
    std::erase_if(removedComponents_, [&](Component* c) {
        return std::find(tree.begin(), tree.end(), c->gameObject_) != tree.end();
    });
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
        return std::find(tree.begin(), tree.end(), o.get()) != tree.end();
    });
    if (outermost) {
        tree.clear();
        deletingTree_ = false;
    }
}

void Engine::ApplyDestroys() {
    // Destroy without a delay only queues and runs no hook, so this list cannot change under the
    // loop. Objects that fall due here are deleted by the loop below in the same pass, and entries
    // whose object is already gone are dropped.
    for (auto& d : delayedDestroys_) {
        if (d.object && time_.scaledTime_ + Time::kSlack >= d.at) {
            Destroy(*d.object);
            d.object.Reset();
        }
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

    // Destroys requested by OnDestroy hooks run in this same pass. Swapped with a kept buffer,
    // so neither list gives its capacity back.
    while (!endOfFrameDestroys_.empty()) {
        destroyBatch_.swap(endOfFrameDestroys_);
        for (auto& ref : destroyBatch_) {
            if (GameObject* o = ref.Get()) {
                DeleteObjectTree(*o);
            }
        }
        destroyBatch_.clear();
    }
    if (!removedComponents_.empty()) {
        physics_->DeliverExits();  // exits of removed colliders, before they are deleted
        // Swapped with a kept buffer, so neither list gives its capacity back.
        ++structureVersion_;
        removedRunning_.swap(removedComponents_);
        for (Component* c : removedRunning_) {
            // The owner still exists: deleting an object takes its components out of the waiting
            // list.
            GameObject& owner = *c->gameObject_;
            auto& list = owner.components_;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->get() == c) {
                    (*it)->EndLifeline();
                    list.erase(it);
                    owner.ComponentsChanged();
                    owner.RefreshHooks();  // the later components moved down
                    break;
                }
            }
        }
        removedRunning_.clear();
    }
}

// The latest holder replaces any earlier one. If A holds, then B, a release by A is ignored and B
// keeps the hold.
void Engine::Hold(GameObject& holder) {
    holder_ = &holder;
}

void Engine::Release(const GameObject& holder) {
    if (holder_.Get() == &holder) {
        holder_.Reset();
    }
}

// Runs components in the holder's tree and those marked to run while held. A start and the first
// OnFrame come in the same visit here, while unstarted components elsewhere wait until the hold
// ends.
void Engine::RunHeldFrameHooks(const GameObject* holder) {
    const auto inHolder = [holder](const GameObject& o) {
        for (const GameObject* p = &o; p != nullptr; p = p->GetTransform().Parent()) {
            if (p == holder) {
                return true;
            }
        }
        return false;
    };
    ForEachActiveComponent(0, [this, &inHolder](Component& c) {
        if (!c.runsWhileHeld_ && !inHolder(c.GetGameObject())) {
            return false;
        }
        if (!c.started_) {
            c.started_ = true;
            ++structureVersion_;
            c.OnStart();
        }
        if (c.MayUse(Component::kHookFrame)) {
            c.OnFrame();
        }
        return true;
    });
}

template <class F>
void Engine::ForEachLoadedOfActive(F&& f) {
    // Sizes are read again each turn, so what a hook adds is visited too. Disabled components on
    // active objects are included, unlike in ForEachActiveComponent.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (!o.ActiveInHierarchy()) {
            continue;
        }
        for (size_t j = 0; j < o.components_.size(); ++j) {
            Component& c = *o.components_[j];
            if (c.loaded_ && !c.removed_) {
                f(c);
            }
        }
    }
}

void Engine::DeliverAway() {
    away_ = awayWanted_;
    ++walkDepth_;
    ForEachLoadedOfActive([this](Component& c) { c.OnAway(away_); });
    --walkDepth_;
}

ClockState Engine::Clock() const {
    // Filled by position, so the order must match the fields of ClockState.
    return {time_.frameCount_,        time_.scaledTime_, time_.realTime_,   time_.deltaTime_,
            time_.unscaledDeltaTime_, time_.timeScale_,  time_.accumulator_};
}

void Engine::RestoreClock(const ClockState& clock) {
    time_.frameCount_ = clock.frameCount;
    time_.scaledTime_ = clock.scaledTime;
    time_.realTime_ = clock.realTime;
    time_.deltaTime_ = clock.deltaTime;
    time_.unscaledDeltaTime_ = clock.unscaledDeltaTime;
    time_.SetTimeScale(clock.timeScale);
    time_.accumulator_ = clock.accumulator;
}

// Input hears of the change at once, but components only at the start of the next frame. Going
// away and coming back between two frames therefore cancels out and calls no OnAway.
void Engine::SetAway(bool away) {
    input_.NoteAway(away);
    awayWanted_ = away;
}

void Engine::Frame(double frameSeconds) {
    inFrame_ = true;
    FrameSteps(frameSeconds);
    inFrame_ = false;
}

void Engine::FrameSteps(double frameSeconds) {
    if (awayWanted_ != away_) {
        DeliverAway();
    }
    // 1. time
    const double real = std::clamp(frameSeconds, 0.0, Time::kMaxFrameTime);
    // Read once for the frame: a hold or release made by a hook during it takes effect from the
    // next one.
    const GameObject* holder = holder_.Get();
    const bool held = holder != nullptr || away_;
    frameHeld_ = holder != nullptr;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = real;
    // With real at 0.02 and a time scale of 0.5, scaled time advances by 0.01; while held it
    // advances by 0, yet realTime_ still grows by 0.02.
    time_.deltaTime_ = held ? 0.0 : real * time_.timeScale_;
    time_.realTime_ += real;
    time_.scaledTime_ += time_.deltaTime_;
    // 2. input
    input_.BeginFrame();
    ui_->Update();
    // 3. work posted from other threads
    dispatcher_->RunPending();
    // Work posted by other threads has already run by now even when held. Physics, routines, asset
    // operations and scene loads wait, as this branch returns before them.
    if (held) {
        // Held: the game stands still; only the holder runs and the frame is drawn. Away,
        // nothing runs at all.
        input_.MarkFrozenFrame();
        if (!away_) {
            RunHeldFrameHooks(holder);
        }
        ApplyDestroys();  // delayed ones wait: scaled time stands still
        if (renderer_ != nullptr) {
            renderer_->Render(*this);
        }
        return;
    }
    // 4. physics steps
    RunPhysicsSteps();
    // 5. every-frame hooks
    RunFrameHooks();
    // 6. routines
    scheduler_->RunDue();
    // 7. destroys
    ApplyDestroys();
    for (auto& op : assetUnloads_) {
        op->progress = 1.0f;
        op->done = true;  // nothing is cached beyond what the scene holds: done by next frame
    }
    assetUnloads_.clear();
    // 8. scene load
    scenes_->ApplyPending();
    // 9. render
    if (renderer_ != nullptr) {
        renderer_->Render(*this);
    }
}

// Runs the quit hooks at most once and deletes nothing; objects stay until the destructor.
void Engine::Shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    ForEachLoadedOfActive([](Component& c) { c.OnQuit(); });
}

// Tries the value in memory, then the stored file, then makes a new id and stores it.
const std::string& Engine::DeviceId() {
    if (!deviceId_.empty()) {
        return deviceId_;
    }
    namespace fs = std::filesystem;
    const fs::path path = fs::path(config_.prefDir) / "device-id";
    {
        std::ifstream in(path);
        std::string id;
        // Anything but 32 lowercase hex digits on the first line counts as no id, so a cut-off or
        // edited file leads to a new one.
        if (in && std::getline(in, id) && id.size() == 32 &&
            id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            deviceId_ = id;
            return deviceId_;
        }
    }
    // A new id from the OS's entropy, not the seeded game random.
    std::random_device rd;
    static const char* kHex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        // Each digit carries 4 bits, so 32 of them make 128.
        id.push_back(kHex[rd() % 16]);
    }
    std::error_code ec;
    fs::create_directories(config_.prefDir, ec);
    std::string why;
    // A failed write only logs a warning: the id holds for this run, but a later run that finds no
    // valid file will make another.
    if (!base::WriteFileAtomic(base::SystemFileOps(), config_.prefDir, "device-id", id + "\n",
                               &why)) {
        Log::Warning("Device id could not be stored: " + why);
    }
    deviceId_ = id;
    return deviceId_;
}

}  // namespace engine
