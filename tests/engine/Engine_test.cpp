// Lifecycle order, lookups, destroys and refs of the engine core.
#include <functional>

#include "EngineFixture.h"

using engine::GameObject;
using engine::Ref;
using enginetest::EngineTest;
using enginetest::Probe;

namespace {

// Checks how the engine core creates, calls, finds and destroys objects and components. Tests in
// the fixture build objects, advance time with Frames, then read the journal filled by Probe or
// the counters of small local components. Creation, switching and component removal call their
// hooks at once, while destroyed objects and components are deleted at a frame's end, so tests run
// one more frame before expecting a Ref to read null. Only cuts the journal down to one hook, in
// call order; it matches the ending with its dot, so the object's name does not matter.
std::vector<std::string> Only(const std::vector<std::string>& journal, const std::string& hook) {
    std::vector<std::string> out;
    for (auto& j : journal) {
        if (j.ends_with("." + hook)) {
            out.push_back(j);
        }
    }
    return out;
}

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, HooksRunInDocumentedOrder) {
    GameObject& a = eng->CreateObject("a");
    a.AddComponent<Probe>(&journal, "a");
    Frames(1);  // 1/60 s: no physics step is due yet
    Frames(1);  // 2/60 s > 0.02: one step
    eng->Destroy(a);
    Frames(1);
    // OnLoad and OnEnable come from AddComponent, OnStart from the first frame. Within a frame the
    // physics step comes before OnFrame. The second frame leaves 0.0333 - 0.02 = 0.0133 s over,
    // and the third makes that 0.03 s, so it has a step too. Destroy was called ahead of the third
    // frame, yet the object gets that whole frame before OnDisable and OnDestroy.
    const std::vector<std::string> expected = {
        "a.OnLoad",  "a.OnEnable",      "a.OnStart", "a.OnFrame",   "a.OnPhysicsStep",
        "a.OnFrame", "a.OnPhysicsStep", "a.OnFrame", "a.OnDisable", "a.OnDestroy"};
    EXPECT_EQ(journal, expected);
}

TEST_F(LifecycleTest, StartRunsBeforeFirstPhysicsStepAndFrameOnlyWhenEnabled) {
    struct Case {
        const char* name;
        bool enabled;
        bool active;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"enabled", true, true, {"p.OnLoad", "p.OnEnable", "p.OnStart", "p.OnFrame"}},
        {"switched off", false, true, {"p.OnLoad", "p.OnEnable", "p.OnDisable"}},
        {"inactive object", true, false, {"p.OnLoad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        GameObject& o = eng->CreateObject("o");
        // Set before the component is added: it is still loaded on an inactive object, but not
        // enabled.
        o.SetActive(c.active);
        auto* p = o.AddComponent<Probe>(&journal, "p");
        // The component is already enabled by AddComponent, so switching it off gives OnEnable
        // followed by OnDisable, and passing true adds no second OnEnable. OnStart waits for a
        // frame, which is why the switched-off case lacks it.
        p->SetEnabled(c.enabled);
        Frames(1);
        EXPECT_EQ(journal, c.expected);
        // Clears the object away after the comparison; the teardown entries are dropped by the
        // next case's journal.clear().
        eng->Destroy(o);
        Frames(1);
    }
}

TEST_F(LifecycleTest, SwitchedOffComponentGetsNoCallsButReenablingStartsIt) {
    GameObject& o = eng->CreateObject("o");
    auto* p = o.AddComponent<Probe>(&journal, "p");
    p->SetEnabled(false);
    Frames(3);
    EXPECT_TRUE(Only(journal, "OnFrame").empty());
    EXPECT_TRUE(Only(journal, "OnStart").empty());
    p->SetEnabled(true);
    Frames(1);
    // The missed OnStart is made up on the first enabled frame, and OnFrame follows in that same
    // frame.
    EXPECT_EQ(Only(journal, "OnStart").size(), 1u);
    EXPECT_EQ(Only(journal, "OnFrame").size(), 1u);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndHidesThemFromLookups) {
    GameObject& parent = eng->CreateObject("parent");
    GameObject& child = eng->CreateObject("child");
    child.tag = "Food1";
    child.GetTransform().SetParent(&parent);
    child.AddComponent<Probe>(&journal, "child");
    EXPECT_EQ(eng->Find("child"), &child);
    parent.SetActive(false);
    // The child keeps its own active flag; only the combined state, which takes in its parents,
    // turns false. That lets it come back unchanged when the parent does.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_EQ(eng->Find("child"), nullptr);
    EXPECT_EQ(eng->FindWithTag("Food1"), nullptr);
    // No frame has run in this test, so the hook must have been called from inside SetActive.
    EXPECT_EQ(journal.back(), "child.OnDisable");
    parent.SetActive(true);
    EXPECT_EQ(journal.back(), "child.OnEnable");
    EXPECT_EQ(eng->FindWithTag("Food1"), &child);
}

TEST_F(LifecycleTest, QuitHookRunsOnShutdown) {
    eng->CreateObject("o").AddComponent<Probe>(&journal, "o");
    Frames(1);
    eng->Quit();
    EXPECT_TRUE(eng->QuitRequested());
    eng->Shutdown();
    // Being the last entry, OnQuit is not followed by OnDisable or OnDestroy within Shutdown.
    EXPECT_EQ(journal.back(), "o.OnQuit");
}

class DestroyTest : public EngineTest {};

TEST_F(DestroyTest, EndOfFrameDestroyKeepsObjectFoundAndCalledUntilFrameEnds) {
    GameObject& victim = eng->CreateObject("victim");
    victim.AddComponent<Probe>(&journal, "victim");
    GameObject& killer = eng->CreateObject("killer");
    auto* k = killer.AddComponent<Probe>(&journal, "killer");
    Ref<GameObject> ref(victim);
    bool foundAfterDestroy = false;
    k->onFrame = [&] {
        // Asks the Ref first, so a call made after the victim is gone would do nothing.
        if (GameObject* v = ref.Get()) {
            eng->Destroy(*v);
            // Looked up within the same hook call, straight after Destroy, when the victim must
            // still be found.
            foundAfterDestroy = eng->Find("victim") != nullptr;
        }
    };
    journal.clear();
    Frames(1);
    EXPECT_TRUE(foundAfterDestroy);
    EXPECT_FALSE(ref);
    EXPECT_EQ(eng->Find("victim"), nullptr);
    // The victim came before the killer in id order, so it had its frame call too.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "victim.OnFrame"), journal.end());
}

TEST_F(DestroyTest, DelayedDestroyWaitsScaledTime) {
    struct Case {
        double delay;
        // The frame in which the delay runs out is not counted. 0.2 s is 12 frames and the object
        // is gone at the end of the 12th, which leaves 11; 0.5 s is 30 frames, which leaves 29.
        int framesAlive;  // at 60 fps
    };
    for (const Case c : {Case{0.2, 11}, Case{0.5, 29}}) {
        GameObject& o = eng->CreateObject("o");
        Ref<GameObject> ref(o);
        eng->Destroy(o, c.delay);
        int alive = 0;
        // The cap of 1000 ends the loop with a failed check if the object is never destroyed.
        while (ref && alive < 1000) {
            Frames(1);
            alive += ref ? 1 : 0;
        }
        EXPECT_EQ(alive, c.framesAlive) << c.delay;
    }
    // Time scale 0 freezes a delayed destroy.
    GameObject& o = eng->CreateObject("frozen");
    Ref<GameObject> ref(o);
    eng->Destroy(o, 0.1);
    eng->GetTime().SetTimeScale(0.0);
    // Half a second of real time, five times the delay, but at scale 0 none of it counts.
    Frames(30);
    EXPECT_TRUE(ref);
    eng->GetTime().SetTimeScale(1.0);
    // 0.1 s is six frames at 1/60 s; the seventh leaves room for rounding in the summed time.
    Frames(7);
    EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, DestroyingParentTakesChildrenAndRefsReadNull) {
    GameObject& parent = eng->CreateObject("parent");
    GameObject& child = eng->CreateObject("child");
    child.GetTransform().SetParent(&parent);
    Ref<Probe> probe(child.AddComponent<Probe>(&journal, "child"));
    Ref<GameObject> childRef(child);
    eng->Destroy(parent);
    // Destroying the parent is also put off to the end of the frame, so the child is still there.
    EXPECT_TRUE(childRef);
    Frames(1);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probe);
    EXPECT_EQ(journal.back(), "child.OnDestroy");
    // Parent and child were the engine's only objects, so an empty list shows that both were
    // removed.
    EXPECT_TRUE(eng->Objects().empty());
}

TEST_F(DestroyTest, RemovedComponentStopsAtOnceAndIsGoneAtFrameEnd) {
    GameObject& o = eng->CreateObject("o");
    auto* p = o.AddComponent<Probe>(&journal, "p");
    Ref<Probe> ref(p);
    Frames(1);
    // Unlike destroying an object, this calls the closing hooks at once and hides the component
    // from lookups; only the deletion waits. Until then the pointer held by the Ref stays valid.
    o.RemoveComponent(*p);
    EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
    EXPECT_EQ(journal.back(), "p.OnDestroy");
    EXPECT_TRUE(ref);  // deleted at the end of the frame
    journal.clear();
    Frames(1);
    EXPECT_FALSE(ref);
    // The deletion itself calls no hook: OnDestroy had its one call at removal.
    EXPECT_TRUE(journal.empty());
}

// Frame walks pass over components whose hooks are the empty base versions; the ones that
// do something must keep running when components around them come and go.
TEST_F(EngineTest, FrameHooksKeepRunningAsSilentNeighboursComeAndGo) {
    struct Silent : engine::Component {};
    struct Counter : engine::Component {
        void OnFrame() override { ++frames; }
        void OnPhysicsStep() override { ++steps; }
        int frames = 0;
        int steps = 0;
    };
    GameObject& o = eng->CreateObject("o");
    auto* first = o.AddComponent<Silent>();
    o.AddComponent<Silent>();
    auto* a = o.AddComponent<Counter>();
    // A frame exactly one fixed step long brings one physics step, so frames and steps can be
    // expected to rise together.
    Frames(2, engine::Time::kFixedStep);
    EXPECT_EQ(a->frames, 2);
    EXPECT_EQ(a->steps, 2);
    o.RemoveComponent(*first);  // a moves down one place
    Frames(2, engine::Time::kFixedStep);
    EXPECT_EQ(a->frames, 4);
    EXPECT_EQ(a->steps, 4);

    GameObject& quiet = eng->CreateObject("quiet");
    for (int i = 0; i < 40; ++i) {
        quiet.AddComponent<Silent>();
    }
    // Runs a frame while the object holds nothing but silent components, so that anything
    // remembered about it has to be corrected when the counter arrives.
    Frames(1, engine::Time::kFixedStep);
    auto* late = quiet.AddComponent<Counter>();  // 41st, after the object proved silent
    quiet.AddComponent<Silent>();
    Frames(3, engine::Time::kFixedStep);
    EXPECT_EQ(late->frames, 3);
    EXPECT_EQ(late->steps, 3);
    // Adds up every frame since the start: 2 + 2 + 1 + 3.
    EXPECT_EQ(a->frames, 8);
}

TEST_F(EngineTest, AWalkThatChangesWhoIsCalledGoesOnAsAFreshWalkWould) {
    // Frames and steps walk a list kept from earlier; a call that switches components on or
    // off mid-walk must give the same calls as a walk that looks at every object as it goes.
    struct Counter : engine::Component {
        void OnFrame() override {
            ++frames;
            if (act) {
                act();
            }
        }
        void OnPhysicsStep() override { ++steps; }
        // Work to be done in the middle of the frame walk, after this component's own call has
        // been counted.
        std::function<void()> act;
        int frames = 0;
        int steps = 0;
    };
    // Objects are walked in id order, which is creation order, so the actor's turn comes before
    // those of the objects it changes.
    auto make = [&](const char* name) { return eng->CreateObject(name).AddComponent<Counter>(); };
    Counter* actor = make("actor");
    Counter* later = make("later");      // switched on by the actor this frame
    Counter* switchedOff = make("off");  // switched off by the actor this frame
    Counter* hidden = make("hidden");    // its object deactivated this frame
    Counter* fresh = nullptr;            // made this frame: walked from the next phase
    later->SetEnabled(false);
    Frames(1, engine::Time::kFixedStep);
    later->SetEnabled(true);
    Frames(1, engine::Time::kFixedStep);  // later has started; now off again for the act
    later->SetEnabled(false);
    Frames(1, engine::Time::kFixedStep);
    const int before = later->frames;
    actor->act = [&] {
        later->SetEnabled(true);
        switchedOff->SetEnabled(false);
        hidden->GetGameObject().SetActive(false);
        fresh = make("fresh");
        actor->act = nullptr;
    };
    const int offBefore = switchedOff->frames;
    const int hiddenBefore = hidden->frames;
    // The walk reaches the actor first. What it switches on further along is still called in this
    // frame, and what it switches off or hides is passed over.
    Frames(1, engine::Time::kFixedStep);
    EXPECT_EQ(later->frames, before + 1) << "switched on ahead of the walk: called this frame";
    EXPECT_EQ(switchedOff->frames, offBefore);
    EXPECT_EQ(hidden->frames, hiddenBefore);
    ASSERT_NE(fresh, nullptr);
    // An object made during the walk is not added to that walk; its first OnFrame comes with the
    // next frame.
    EXPECT_EQ(fresh->frames, 0);
    Frames(2, engine::Time::kFixedStep);
    EXPECT_EQ(fresh->frames, 2);
    EXPECT_EQ(fresh->steps, 2);
    // Traced: one frame and one step in the warm-up, then a frame without a step when the actor
    // switches it on, as that frame's physics had already passed, then two of each. That makes 4
    // frames and 3 steps.
    EXPECT_EQ(later->steps, later->frames - 1) << "its first frame back came before a step";
    EXPECT_EQ(switchedOff->frames, offBefore);
    EXPECT_EQ(hidden->frames, hiddenBefore);
}

TEST_F(EngineTest, GetComponentFollowsComponentsThatComeAndGo) {
    // Lookups keep their last answers; every addition and removal must show in the next one.
    struct Base : engine::Component {};
    struct Derived : Base {};
    struct Other : engine::Component {};
    GameObject& o = eng->CreateObject("o");
    // Asked while the object is empty, so that a remembered miss has to give way once a matching
    // component is added.
    EXPECT_EQ(o.GetComponent<Base>(), nullptr);
    auto* derived = o.AddComponent<Derived>();
    EXPECT_EQ(o.GetComponent<Base>(), derived) << "found through its base, after a miss";
    EXPECT_EQ(o.GetComponent<Other>(), nullptr);
    auto* base = o.AddComponent<Base>();
    EXPECT_EQ(o.GetComponent<Base>(), derived) << "the first added wins";
    o.RemoveComponent(*derived);
    EXPECT_EQ(o.GetComponent<Base>(), base) << "a removed one is passed over at once";
    EXPECT_EQ(o.GetComponent<Derived>(), nullptr);
    Frames(1);
    // The frame has deleted the removed component, so an answer remembered from before must not
    // lead back to it.
    EXPECT_EQ(o.GetComponent<Base>(), base);
    auto* other = o.AddComponent<Other>();
    EXPECT_EQ(o.GetComponent<Other>(), other);
    for (int i = 0; i < 6; ++i) {  // more kinds asked than answers kept
        EXPECT_EQ(o.GetComponent<Base>(), base);
        EXPECT_EQ(o.GetComponent<Derived>(), nullptr);
        EXPECT_EQ(o.GetComponent<Other>(), other);
        // Every component matches the common base type, so the answer is the first one left on the
        // object: base, added before other.
        EXPECT_EQ(o.GetComponent<engine::Component>(), base);
        EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
    }
}

TEST_F(EngineTest, IdsAreUniqueAndLookupsFollowIdOrder) {
    GameObject& a = eng->CreateObject("same");
    GameObject& b = eng->CreateObject("same");
    EXPECT_LT(a.Id(), b.Id());
    EXPECT_EQ(eng->Find("same"), &a);
    // Copied now, because the reference to the object is dead after the next frame.
    const int oldId = a.Id();
    eng->Destroy(a);
    Frames(1);
    GameObject& c = eng->CreateObject("same");
    // An id is not handed out again after its object is destroyed, so an old id finds nothing
    // rather than a newer object. Find then gives the lowest living id with that name, here b.
    EXPECT_GT(c.Id(), b.Id());
    EXPECT_NE(c.Id(), oldId);
    EXPECT_EQ(eng->Find("same"), &b);
    EXPECT_EQ(eng->FindById(c.Id()), &c);
    EXPECT_EQ(eng->FindById(oldId), nullptr);
}

TEST_F(EngineTest, TransformComposesWithParent) {
    GameObject& parent = eng->CreateObject("parent");
    GameObject& child = eng->CreateObject("child");
    parent.GetTransform().SetPosition({100, 200, 0});
    parent.GetTransform().SetLocalScale({2, 2, 1});
    // Passing false keeps the local values instead of the world pose, so the child starts from its
    // own defaults under the moved and scaled parent.
    child.GetTransform().SetParent(&parent, false);
    child.GetTransform().SetLocalPosition({10, 0, 0});
    // Parent position plus scaled local offset: 100 + 2 * 10 = 120.
    EXPECT_EQ(child.GetTransform().Position(), (engine::Vec3{120, 200, 0}));
    EXPECT_EQ(child.GetTransform().LossyScale(), (engine::Vec3{2, 2, 1}));
    child.GetTransform().SetPosition({100, 300, 0});
    // The same sum backwards: (100 - 100) / 2 = 0 and (300 - 200) / 2 = 50.
    EXPECT_EQ(child.GetTransform().LocalPosition(), (engine::Vec3{0, 50, 0}));
    // Reparenting with keepWorld keeps the world pose.
    child.GetTransform().SetParent(nullptr, true);
    EXPECT_EQ(child.GetTransform().Position(), (engine::Vec3{100, 300, 0}));
    // Without the parent, the child's own scale must take over the factor 2 to keep the same size
    // in the world.
    EXPECT_EQ(child.GetTransform().LocalScale(), (engine::Vec3{2, 2, 1}));
}

TEST_F(EngineTest, TimeScaleZeroStopsPhysicsSteps) {
    eng->CreateObject("o").AddComponent<Probe>(&journal, "o");
    Frames(60);
    EXPECT_EQ(Only(journal, "OnPhysicsStep").size(), 50u);  // 50 steps per second
    journal.clear();
    eng->GetTime().SetTimeScale(0.0);
    Frames(60);
    EXPECT_TRUE(Only(journal, "OnPhysicsStep").empty());
    // Time scale 0 stops the steps but not the frame hook, unlike a hold, which stops both for the
    // game.
    EXPECT_EQ(Only(journal, "OnFrame").size(), 60u);
}

TEST_F(EngineTest, DispatchedWorkRunsOnTheNextFrame) {
    int ran = 0;
    std::thread worker([&] { eng->Dispatch([&] { ++ran; }); });
    // Joined before the check, so the work is known to be queued and ran is not read while another
    // thread might write it.
    worker.join();
    EXPECT_EQ(ran, 0);
    Frames(1);
    EXPECT_EQ(ran, 1);
    // A second frame shows that dispatched work is taken off the queue once it has run.
    Frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(EngineTest, DeviceIdIsCreatedOnceAndKept) {
    const std::string id = eng->DeviceId();
    EXPECT_EQ(id.size(), 32u);
    engine::EngineConfig config;
    config.prefDir = prefDir;
    // Shares the folder with the first engine, which is still alive, so the id must have been
    // stored before that engine shuts down.
    engine::Engine again(config);
    EXPECT_EQ(again.DeviceId(), id);
}

// The run's services: one per type and engine, found by type, held until every object is gone
// (a destroy hook may still use one), let go of at once by SetService(nullptr).
TEST_F(EngineTest, ServicesBelongToTheirRunAndOutliveItsObjects) {
    struct Counter {
        int uses = 0;
    };
    struct UsesCounterOnDestroy : engine::Component {
        // Uses the service without a null check, so it relies on the engine keeping services until
        // the destroy hooks have run.
        void OnDestroy() override { ++GetEngine().GetService<Counter>()->uses; }
    };
    auto counter = std::make_shared<Counter>();
    std::weak_ptr<Counter> watch = counter;
    {
        engine::EngineConfig config;
        config.prefDir = prefDir + "/other";
        engine::Engine other(config);
        // Moving the pointer in leaves the engine with the only strong reference, so the weak one
        // expires exactly when the engine lets go.
        other.SetService(std::move(counter));
        EXPECT_EQ(eng->GetService<Counter>(), nullptr) << "another engine's run has none";
        EXPECT_NE(other.GetService<Counter>(), nullptr);
        // A type with no service set gives null, even though another service is present.
        EXPECT_EQ(other.GetService<std::string>(), nullptr);
        other.CreateObject("user").AddComponent<UsesCounterOnDestroy>();
    }
    EXPECT_TRUE(watch.expired()) << "released with its engine, after the destroy hooks ran";

    auto replaced = std::make_shared<Counter>();
    eng->SetService(replaced);
    eng->SetService(std::make_shared<Counter>());
    // One reference is left, the local variable's, so the engine has dropped its own.
    EXPECT_EQ(replaced.use_count(), 1) << "a second SetService replaces the first";
    // The type is spelled out because it cannot be deduced from nullptr.
    eng->SetService<Counter>(nullptr);
    EXPECT_EQ(eng->GetService<Counter>(), nullptr);
}

}  // namespace
