// Routine timing and ownership.
#include <array>

#include "EngineFixture.h"

using engine::Component;
using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::WaitFor;
using engine::WaitRealSeconds;
using engine::WaitSeconds;
using engine::WaitUntil;
using enginetest::EngineTest;

namespace {

class Runner : public Component {};

// A component whose own method is a routine: bound to itself, it never runs once it is gone.
class Counter : public Component {
public:
    int ticks = 0;
    Routine Tick(double seconds, int times) {
        co_await engine::BindTo{this};
        for (int i = 0; i < times; ++i) {
            co_await WaitSeconds{seconds};
            ++ticks;
        }
    }
};

Routine Record(std::vector<std::string>* log, double seconds, bool real) {
    log->push_back("first");
    if (real) {
        co_await WaitRealSeconds{seconds};
    } else {
        co_await WaitSeconds{seconds};
    }
    log->push_back("second");
}

class RoutineTest : public EngineTest {
protected:
    Runner& NewRunner() { return *eng->CreateObject("runner").AddComponent<Runner>(); }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndWaitsCountFrames) {
    struct Case {
        const char* name;
        double seconds;
        bool real;
        double timeScale;
        int framesUntilSecond;  // -1: never within 120 frames
    };
    const std::vector<Case> cases = {
        {"scaled 0.5 s", 0.5, false, 1.0, 30},
        {"scaled 0 s still waits a frame", 0.0, false, 1.0, 1},
        {"scaled, time scale 0 freezes", 0.5, false, 0.0, -1},
        {"real time ignores scale 0", 0.5, true, 0.0, 30},
        {"scaled at half speed", 0.5, false, 0.5, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng->GetTime().SetTimeScale(c.timeScale);
        Runner& r = NewRunner();
        std::vector<std::string> log;
        r.StartRoutine(Record(&log, c.seconds, c.real));
        ASSERT_EQ(log, std::vector<std::string>{"first"});
        int frames = 0;
        while (log.size() < 2 && frames < 120) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(log.size() < 2 ? -1 : frames, c.framesUntilSecond);
        eng->Destroy(r.GetGameObject());
        eng->GetTime().SetTimeScale(1.0);
        Frames(1);
    }
}

TEST_F(RoutineTest, NextFrameAndWaitUntilAndWaitFor) {
    Runner& r = NewRunner();
    std::vector<int> log;
    bool flag = false;
    auto op = std::make_shared<engine::AsyncOperation>();
    r.StartRoutine([](std::vector<int>* log, bool* flag, engine::AsyncOp op) -> Routine {
        co_await NextFrame{};
        log->push_back(1);
        co_await WaitUntil{[flag] { return *flag; }};
        log->push_back(2);
        co_await WaitFor{op};
        log->push_back(3);
    }(&log, &flag, op));
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(log, (std::vector<int>{1}));
    Frames(5);
    EXPECT_EQ(log, (std::vector<int>{1}));
    flag = true;
    Frames(1);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    Frames(3);
    op->done = true;
    Frames(1);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, OwnerDestroyedEndsRoutineButSwitchingOffDoesNot) {
    GameObject& host = eng->CreateObject("host");
    Runner& owner = *host.AddComponent<Runner>();
    Counter& counter = *eng->CreateObject("counter").AddComponent<Counter>();
    // Owner switched off: the routine goes on.
    owner.StartRoutine(counter.Tick(0.1, 100));
    owner.SetEnabled(false);
    Frames(12);
    EXPECT_EQ(counter.ticks, 2);
    // Owner's object destroyed: it stops.
    eng->Destroy(host);
    Frames(30);
    EXPECT_EQ(counter.ticks, 2);
}

TEST_F(RoutineTest, RoutineOfAGoneComponentNeverResumes) {
    Runner& owner = NewRunner();
    GameObject& counterObject = eng->CreateObject("counter");
    Counter& counter = *counterObject.AddComponent<Counter>();
    // The routine runs Counter's method but belongs to owner; Counter going must end it.
    owner.StartRoutine(counter.Tick(0.1, 100));
    Frames(6);
    eng->Destroy(counterObject);
    Frames(60);  // with a dangling `this` this would write freed memory (ASan catches it)
    SUCCEED();
    // The owner survives and can start more routines.
    std::vector<std::string> log;
    owner.StartRoutine(Record(&log, 0.0, false));
    Frames(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(RoutineTest, StopRoutineAndStopAllAndRemoveComponent) {
    Counter& c = *eng->CreateObject("c").AddComponent<Counter>();
    auto a = c.StartRoutine(c.Tick(0.1, 100));
    c.StartRoutine(c.Tick(0.1, 100));
    Frames(6);
    EXPECT_EQ(c.ticks, 2);
    c.StopRoutine(a);
    Frames(6);
    EXPECT_EQ(c.ticks, 3);
    c.StopAllRoutines();
    Frames(6);
    EXPECT_EQ(c.ticks, 3);
    c.StartRoutine(c.Tick(0.1, 100));
    c.GetGameObject().RemoveComponent(c);
    Frames(12);
    SUCCEED();  // removed component: its routine ended with it (no use after free)
}

TEST_F(RoutineTest, RoutineStartedInsideARoutineRunsItsFirstStepAtOnce) {
    Runner& r = NewRunner();
    std::vector<std::string> log;
    r.StartRoutine([](Runner* r, std::vector<std::string>* log) -> Routine {
        co_await NextFrame{};
        r->StartRoutine(Record(log, 0.1, false));
        log->push_back("after start");
    }(&r, &log));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "after start"}));
    Frames(6);
    EXPECT_EQ(log.back(), "second");
}

}  // namespace

namespace {

// Keeps a block of its own on its frame and reports whether it survived the waits intact.
template <size_t Bytes>
Routine HoldPattern(unsigned char seed, int frames, int* intact) {
    std::array<unsigned char, Bytes> block{};
    for (size_t i = 0; i < Bytes; ++i) {
        block[i] = static_cast<unsigned char>(seed + i);
    }
    for (int f = 0; f < frames; ++f) {
        co_await NextFrame{};
    }
    bool same = true;
    for (size_t i = 0; i < Bytes; ++i) {
        same = same && block[i] == static_cast<unsigned char>(seed + i);
    }
    *intact += same ? 1 : 0;
}

}  // namespace

// Finished routines' frames are reused: frames of different sizes, alive together and
// recycled over and over, must never share memory.
TEST_F(RoutineTest, ReusedFramesOfDifferentSizesNeverOverlap) {
    Runner& r = NewRunner();
    int intact = 0;
    int started = 0;
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 4; ++k) {
            const auto seed = static_cast<unsigned char>(round * 7 + k);
            r.StartRoutine(HoldPattern<24>(seed, 1 + k, &intact));
            r.StartRoutine(HoldPattern<300>(seed, 2 + k, &intact));
            r.StartRoutine(HoldPattern<1500>(seed, 3 - k % 3, &intact));
            r.StartRoutine(HoldPattern<5000>(seed, 1 + k % 2, &intact));  // beyond the pool
            started += 4;
        }
        Frames(2);
    }
    Frames(10);
    EXPECT_EQ(intact, started);
}
