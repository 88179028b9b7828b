// The engine: owns every object, the clock, input, physics, scenes and the services the game
// reaches through its components. One Engine per run; components reach it with GetEngine().
//
// One frame (Engine::Frame), always in this order:
//   1. time: advance frame, scaled and real time
//   2. input: apply the platform's or script's events, compute touch phases; then the UI system
//      turns the first finger's taps into button clicks and field focus, and applies keys
//   3. dispatched work: run callbacks posted from other threads (service completions)
//   4. physics steps, while the time scale is above 0 and a fixed step of scaled time is due
//      (the scale is read before each step, so a step that sets it to 0 ends that frame's steps):
//        pending OnStart calls, OnPhysicsStep, the Box2D step, then contact and trigger calls
//   5. pending OnStart calls, then OnFrame
//   6. routines
//   7. deferred destroys (end-of-frame and delayed ones that are due), removed components
//   8. a requested scene load completes
//   9. render (by the render backend, if any)
// A held frame (see Hold) runs only steps 1 (real time only), 2, 3, OnFrame of the holder's
// subtree and of components that run while held, the end-of-frame destroys of 7, and 9. While
// the player is away (see SetAway) each frame first delivers a change of that to OnAway, then
// runs only steps 1 (real time only), 2, 3 and 9.
// Objects and components are walked in id order (creation order), never in pointer order.
// Objects created during a walk are found at once but are first walked in the next phase; those
// an OnStart creates start in a round of pending starts of their own right after it, so they
// are started before the step or frame that follows.
// Main thread only, except Dispatch().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/AppIdentity.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

class Audio;
class Camera;
class Haptics;
class ComponentRegistry;
class Content;
class Dispatcher;
class RoutineScheduler;
class SceneLoader;
class Physics;
class Settings;
class UiSystem;
struct Template;

// Draws a frame; the null renderer (none set) draws nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render(Engine& engine) = 0;
};

// The clock as a scene starts: what a replay of a recorded run restores before loading that
// scene, so that its times, waits and physics steps fall exactly as they did.
struct ClockState {
    std::uint64_t frameCount = 0;
    double scaledTime = 0.0;
    double realTime = 0.0;
    double deltaTime = 0.0;
    double unscaledDeltaTime = 0.0;
    double timeScale = 1.0;
    double accumulator = 0.0;  // scaled time not yet stepped
    bool operator==(const ClockState&) const = default;
};

struct EngineConfig {
    std::uint64_t seed = 1;
    // Where the settings store and device id live; empty: PreferenceDir(app).
    std::string prefDir;
    int targetFrameRate = 60;
    bool vSync = true;
    // The application the engine runs for: names the settings file and the preference folder.
    AppIdentity app = {};
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ----- content -----
    // Takes the loaded content (scenes, templates, project settings). Required before scene
    // loads and template instantiation. Set it once at start-up: TemplateRefs point into it.
    void SetContent(std::unique_ptr<Content> content);
    [[nodiscard]] const Content* GetContent() const { return content_.get(); }
    [[nodiscard]] ComponentRegistry& Registry() { return *registry_; }
    // Layer number of a layer name from the project settings, or -1.
    [[nodiscard]] int NameToLayer(std::string_view name) const;

    // ----- objects -----
    // Creates an empty active object in the active scene. Its id is the next one.
    GameObject& CreateObject(std::string name);
    // Copies a template at a world position; the copy is named "<template>(Clone)". Its load
    // hooks run before this returns. Null (with an error logged) if the template fails to build.
    GameObject* Instantiate(TemplateRef tmpl, Vec3 position, float rotation = 0.0f);
    GameObject* Instantiate(std::string_view templateName, Vec3 position, float rotation = 0.0f);

    // Destroys an object (and its children) at the end of this frame, or after delaySeconds of
    // scaled time. Until then it is still found and still gets calls.
    void Destroy(GameObject& object, double delaySeconds = 0.0);
    // Removes a component: same as GameObject::RemoveComponent.
    void Destroy(Component& component);
    // Keeps a root object (and its children) across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    // Lookups among active objects of loaded scenes, in id order.
    [[nodiscard]] GameObject* Find(std::string_view name) const;
    [[nodiscard]] GameObject* FindWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<GameObject*> FindAllInLayer(int layer) const;
    template <class T>
    [[nodiscard]] T* FindObjectOfType() const {
        for (auto& o : objects_) {
            if (o->ActiveInHierarchy()) {
                if (T* t = o->GetComponent<T>()) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (o->ActiveInHierarchy()) {
                for (T* t : o->GetComponents<T>()) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    // Every live object, active or not, in id order.
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& Objects() const {
        return objects_;
    }
    [[nodiscard]] GameObject* FindById(int id) const;
    // Every camera from its load hook to its destroy hook, switched on or not, in id order (then
    // component order): Camera::Main looks among these, not through every object.
    [[nodiscard]] const std::vector<Camera*>& Cameras() const { return cameras_; }
    // Camera's load and destroy hooks.
    void AddCamera(Camera& camera);
    void RemoveCamera(const Camera& camera);

    // ----- scenes -----
    // Requests a single-scene load: every object not kept across loads is destroyed and the new
    // scene's objects are created at the end of the current frame. Bad names log an error and
    // return null. A load requested while another is pending replaces it.
    AsyncOp LoadScene(std::string_view name);
    AsyncOp LoadScene(int buildIndex);
    // Loads synchronously now (start-up and tests). False with a message on failure.
    bool LoadSceneNow(std::string_view name, std::string* error = nullptr);
    // While set and answering false, a requested load waits at the end of each frame (the old
    // scene plays on) and completes at the first frame end where it answers true: a browser
    // page holds the play scenes until the rest of the game has arrived. Loads made now are
    // not held. Null (the default): loads complete as requested.
    void SetSceneLoadGate(std::function<bool()> ready);
    [[nodiscard]] const SceneInfo& ActiveScene() const { return *activeScene_; }
    [[nodiscard]] std::shared_ptr<SceneInfo> ActiveSceneInfo() const { return activeScene_; }

    // ----- the frame -----
    // Runs one frame of frameSeconds of real time.
    void Frame(double frameSeconds);
    // Whether Frame is running (false between frames, where a runner's afterFrame hook runs).
    [[nodiscard]] bool InFrame() const { return inFrame_; }
    // Whether the last frame that started was held (see Hold), decided at its start.
    [[nodiscard]] bool FrameHeld() const { return frameHeld_; }
    [[nodiscard]] ClockState Clock() const;
    // Sets the clock (between frames, before the scene it belongs to loads; replays only).
    void RestoreClock(const ClockState& clock);
    // Runs each time a scene replaces the old one: after the old objects are gone and the new
    // ones exist, before any of their load hooks. The application notes what the scene starts
    // from (a run recorder) or sets it (a replay). One hook; null removes it.
    void OnSceneStarting(std::function<void(const SceneInfo&)> hook) {
        sceneStarting_ = std::move(hook);
    }
    // Asks the application to quit; the runner ends its loop and calls Shutdown.
    void Quit() { quitRequested_ = true; }
    [[nodiscard]] bool QuitRequested() const { return quitRequested_; }
    // Runs every OnQuit hook, then destroys everything. Called once by the runner.
    void Shutdown();

    [[nodiscard]] Time& GetTime() { return time_; }
    [[nodiscard]] const Time& GetTime() const { return time_; }
    [[nodiscard]] Input& GetInput() { return input_; }
    [[nodiscard]] Random& GetRandom() { return random_; }
    [[nodiscard]] Physics& GetPhysics() { return *physics_; }
    [[nodiscard]] Settings& GetSettings() { return *settings_; }
    // The player's preferences (volumes, reduced motion): a store of their own beside the
    // settings store, which keeps the high scores.
    [[nodiscard]] Settings& GetPreferences() { return *preferences_; }
    [[nodiscard]] Audio& GetAudio() { return *audio_; }
    // Vibrations, where the device has a motor (engine/audio/Haptics.h).
    [[nodiscard]] Haptics& GetHaptics() { return *haptics_; }
    // Plays a vibration pattern (Haptics::kTick, kBuzz) unless reduced motion is asked for.
    void Vibrate(std::span<const int> pattern);
    // Controls, the pointer test and keyboard focus (engine/ui/UiSystem.h).
    [[nodiscard]] UiSystem& GetUi() { return *ui_; }
    [[nodiscard]] const UiSystem& GetUi() const { return *ui_; }
    void SetRenderBackend(RenderBackend* renderer) { renderer_ = renderer; }
    [[nodiscard]] RenderBackend* GetRenderBackend() const { return renderer_; }

    [[nodiscard]] int TargetFrameRate() const { return config_.targetFrameRate; }
    void SetTargetFrameRate(int fps) { config_.targetFrameRate = fps; }
    [[nodiscard]] bool VSync() const { return config_.vSync; }
    void SetVSync(bool on) { config_.vSync = on; }
    // The player asked for less motion on screen (engine/anim/Animator.h says what stops).
    [[nodiscard]] bool ReduceMotion() const { return reduceMotion_; }
    void SetReduceMotion(bool on) { reduceMotion_ = on; }

    // A stable text identifying this device, created once and kept in the preference folder.
    [[nodiscard]] const std::string& DeviceId();

    // Releases loaded assets no longer in use; the operation completes in a later frame.
    AsyncOp UnloadUnusedAssets();

    // Posts work to the main thread; runs in step 3 of the next frame. Any thread.
    void Dispatch(std::function<void()> work);
    // Runs the work posted so far, now, outside a frame: for quitting, when answers to the last
    // frame's requests still arrive and no frame is left to take them. Main thread only.
    void RunDispatched();

    // ----- services of the run -----
    // One object per type that the application hands to this run (its platform services, say)
    // and that components reach through GetEngine(), never through a process-global. The engine
    // shares ownership and lets go after every object is gone; SetService(nullptr) lets go at
    // once. Main thread only.
    template <class T>
    void SetService(std::shared_ptr<T> service) {
        SetServiceSlot(std::type_index(typeid(T)), std::move(service));
    }
    // The run's object of type T, or null when none was set.
    template <class T>
    [[nodiscard]] T* GetService() const {
        return static_cast<T*>(FindServiceSlot(std::type_index(typeid(T))));
    }

    // ----- hold: a full-screen overlay (an ad) stops the game without touching time -----
    // While an object holds the engine, each frame runs only: real time (scaled time and
    // DeltaTime stand still, the time scale is left as it is), input (a release during the
    // hold is never carried into a later physics step), the UI system, dispatched work, pending
    // starts and OnFrame of the holder and its children, end-of-frame destroys and render. No
    // physics, no other OnFrame, no routines, no delayed destroys and no scene load: those
    // wait, and the game goes on where it stopped. The holder's full-screen controls take the
    // taps (the UI system hits the front-most control). Whether a frame is held is decided at
    // its start. One holder at a time: a new Hold replaces the last; the hold ends with Release
    // by the holder or when the holder is destroyed.
    void Hold(GameObject& holder);
    void Release(const GameObject& holder);
    // The holder, or null when the game runs.
    [[nodiscard]] GameObject* Holder() const { return holder_.Get(); }

    // ----- away: the player has left the app (focus lost, minimised, a hidden tab) -----
    // Set by the platform layer, any time between frames. While away the game waits as under
    // Hold, and more so: no component runs at all, not even the holder's (an ad's countdown
    // waits too); input, dispatched work and render go on. The next frame after each change
    // first calls OnAway(away) on every loaded component of an active object (switched-off ones
    // too, as OnQuit), in id order, so the game can pause and save before it waits.
    void SetAway(bool away);
    [[nodiscard]] bool Away() const { return away_; }

    // ----- used by the content loader -----
    // A new object that is not yet part of any scene: its hooks wait until Adopt.
    std::unique_ptr<GameObject> NewStagedObject(std::string name);
    // Puts staged objects into the world (scene = the active scene unless given), then runs
    // OnLoad and OnEnable of their components in the given order.
    void Adopt(std::vector<std::unique_ptr<GameObject>> staged,
               std::shared_ptr<SceneInfo> scene = nullptr);
    // The same, moving the objects out of the caller's vector (left empty, with its capacity).
    void AdoptFrom(std::vector<std::unique_ptr<GameObject>>& staged,
                   std::shared_ptr<SceneInfo> scene);

    // ----- used by GameObject and Component -----
    void OnComponentAdded(Component& component);
    void OnActiveChanged(GameObject& object, bool wasActive);
    void OnEnabledChanged(Component& component);
    // A component proved that it does not use one of its hooks (Component::MarkUnused).
    void OnHooksChanged() { ++structureVersion_; }
    // An object moved under another parent (Transform::SetParent).
    void OnHierarchyChanged() { ++structureVersion_; }
    // Changes whenever objects or components come or go, switch on or off, start, or move to
    // another parent: what is derived from the object tree alone stays valid while it holds.
    [[nodiscard]] std::uint64_t StructureVersion() const { return structureVersion_; }
    // A watched transform changed (Transform::WatchMoves).
    void OnTransformMoved(GameObject& object);
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(const Component& owner, RoutineHandle handle);
    void StopAllRoutines(const Component& owner);

    [[nodiscard]] bool InFrameWalk() const { return walkDepth_ > 0; }

private:
    struct DelayedDestroy {
        Ref<GameObject> object;
        double at = 0.0;
    };

    friend class SceneLoader;

    void SetServiceSlot(std::type_index type, std::shared_ptr<void> service);
    [[nodiscard]] void* FindServiceSlot(std::type_index type) const;
    void RunPendingStarts();
    void RunPhysicsSteps();
    void FrameSteps(double frameSeconds);
    void RunFrameHooks();
    void RunHeldFrameHooks(const GameObject* holder);
    void DeliverAway();
    // Every loaded, not removed component of an active object, switched off or not, in id
    // order: the components told of application events (quit, away).
    template <class F>
    void ForEachLoadedOfActive(F&& f);
    void ApplyDestroys();
    void DeleteObjectTree(GameObject& object);
    void NotifyEnable(Component& c);
    void NotifyDisable(Component& c);
    // Called by the SceneLoader with a completely built scene.
    void ReplaceScene(std::string_view name, std::vector<std::unique_ptr<GameObject>> staged);
    // Walks enabled components of active objects in id order. With a hook (one of Component's
    // hook bits; 0 for none), components known not to use that hook are passed over. f returns
    // whether it ran a hook. It may start part-way: at object index firstObject, component
    // firstComponent (walking the objects that existed when the walk began, up to endObject).
    template <class F>
    void ForEachActiveComponent(std::uint8_t hook, F&& f, size_t firstObject = 0,
                                size_t firstComponent = 0, size_t endObject = SIZE_MAX);
    // The per-step and per-frame walks. Most frames change nothing about who gets called, so
    // the components a walk calls are kept in a list, in walk order, and walked without looking
    // at their objects; the list is rebuilt after anything that could change it (a component
    // added, removed, switched, started or found not to use the hook; an object created,
    // deleted or switched). Should that happen during the walk itself, the rest of it goes the
    // long way, so both ways call the same components in the same order.
    struct HookList {
        std::vector<Component*> items;
        std::uint64_t builtAt = 0;  // structureVersion_ when built; 0: never
    };
    template <class F>
    void WalkHook(HookList& list, Component::Hook hook, F&& f);
    void BuildHookList(HookList& list, Component::Hook hook);

    EngineConfig config_;
    Time time_;
    Input input_;
    Random random_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Settings> preferences_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<UiSystem> ui_;
    RenderBackend* renderer_ = nullptr;

    std::vector<Camera*> cameras_;                      // see Cameras(); outlives objects_
    std::vector<std::unique_ptr<GameObject>> objects_;  // in id order
    int nextId_ = 1;
    std::shared_ptr<SceneInfo> activeScene_;
    std::shared_ptr<SceneInfo> keptScene_;
    int nextSceneHandle_ = 1;

    std::vector<Ref<GameObject>> endOfFrameDestroys_;
    std::vector<Ref<GameObject>> destroyBatch_;  // the batch being deleted
    std::vector<std::unique_ptr<GameObject>> instantiateBuffer_;
    std::vector<GameObject*> deleteTree_;  // DeleteObjectTree's walk
    bool deletingTree_ = false;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Component*> removedComponents_;
    std::vector<Component*> removedRunning_;  // the batch being deleted
    bool pendingStarts_ = false;

    std::unique_ptr<RoutineScheduler> scheduler_;
    std::unique_ptr<SceneLoader> scenes_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::vector<AsyncOp> assetUnloads_;

    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
    Ref<GameObject> holder_;
    std::string deviceId_;
    HookList stepList_;
    HookList frameList_;
    // Bumped by every change that can alter which components a walk calls.
    std::uint64_t structureVersion_ = 1;
    int walkDepth_ = 0;
    bool away_ = false;
    bool reduceMotion_ = false;
    bool awayWanted_ = false;
    std::function<void(const SceneInfo&)> sceneStarting_;
    bool inFrame_ = false;
    bool frameHeld_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

}  // namespace engine
