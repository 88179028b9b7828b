// The routine scheduler: runs the C++20 coroutines that components start (engine/core/Routine.h)
// and resumes each when its wait is over. Owned by the Engine, which calls RunDue once a frame
// (step 6 of Engine::Frame); components reach it through Component::StartRoutine.
//
// A routine belongs to its owner component: it ends when stopped, when it returns, when the
// owner is removed or destroyed, or when the object it is bound to (BindTo) is gone. Switching
// the owner off does not stop it. No wait completes in the frame it began; waits of seconds
// compare with a little slack, so 90 frames of 1/60 s make 1.5 s. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
class Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler() { DestroyAll(); }
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine's first step at once, inside this call; a routine that then waits is
    // kept. None (an empty handle) when the routine is empty or the owner is removed.
    RoutineHandle Start(Component& owner, Routine routine);
    // Marks one routine (or all of the owner's) to end; it never resumes again.
    void Stop(const Component& owner, RoutineHandle handle);
    void StopAll(const Component& owner);
    // Resumes every routine whose wait is over, in start order; routines started meanwhile are
    // first considered in the next frame. Ended ones are destroyed.
    void RunDue();
    // Destroys every routine without resuming it (engine teardown).
    void DestroyAll();

private:
    struct Running {
        Routine::Handle handle;
        std::shared_ptr<Lifeline> owner;
        const Component* ownerPtr = nullptr;
        std::uint64_t id = 0;
        bool stopped = false;
        bool running = false;
    };

    void BeginWait(Running& r) const;
    [[nodiscard]] bool WaitOver(const Running& r) const;

    const Time& time_;
    std::vector<Running> routines_;
    std::uint64_t nextId_ = 1;
};

}  // namespace engine
