/*
 * Drives started coroutines from wait to wait. Start runs the first step, BeginWait stamps when
 * the new wait began, and RunDue resumes the routines whose WaitOver says so. Stop and StopAll
 * only set a flag; the frame is destroyed later, in Start or RunDue, when the coroutine is
 * suspended.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "base/Check.h"
#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace engine {

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    // Returns the null handle; a valid routine refused here is freed by its own destructor.
    if (!routine.Valid() || owner.IsRemoved()) {
        return {};
    }
    Routine::Handle h = routine.Release();
    const std::uint64_t id = nextId_++;
    // Listed before the first step, so a StopAll made inside that step finds it. After Release the
    // scheduler must destroy the frame.
    routines_.push_back(Running{h, owner.GetLifeline(), &owner, id, false, true});
    h.resume();  // the first step runs inside this call
    // The vector may have grown during the step: find our entry again by id.
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [id](const Running& r) { return r.id == id; });
    BASE_CHECK(it != routines_.end(), "a started routine keeps its entry");
    it->running = false;
    if (h.done() || it->stopped) {
        h.destroy();
        // The empty entry stays until RunDue erases it; the caller still gets a non-zero id.
        it->handle = {};
    } else {
        BeginWait(*it);
    }
    return RoutineHandle{id};
}

void RoutineScheduler::BeginWait(Running& r) const {
    auto& p = r.handle.promise();
    p.sinceFrame = time_.FrameCount();
    if (p.wait == WaitKind::Scaled) {
        // A 0.5 second wait begun at scaled time 12.0 is due at 12.5.
        p.resumeAt = time_.ScaledTime() + p.duration;
    } else if (p.wait == WaitKind::Real) {
        p.resumeAt = time_.RealTime() + p.duration;
    }
}

bool RoutineScheduler::WaitOver(const Running& r) const {
    const auto& p = r.handle.promise();
    // Even a zero-second wait begun in frame 100 ends in frame 101 at the earliest.
    if (time_.FrameCount() <= p.sinceFrame) {
        return false;  // no wait completes in the frame it began
    }
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::Frame:
            return true;
        case WaitKind::Scaled:
            return time_.ScaledTime() + Time::kSlack >= p.resumeAt;
        case WaitKind::Real:
            return time_.RealTime() + Time::kSlack >= p.resumeAt;
        case WaitKind::Until:
            return !p.condition || p.condition();
        case WaitKind::Operation:
            return !p.operation || p.operation->IsDone();
    }
    return true;
}

void RoutineScheduler::Stop(const Component& owner, RoutineHandle handle) {
    for (auto& r : routines_) {
        // Component memory is recycled, so a new component may sit at an old one's address;
        // comparing lifelines tells them apart.
        if (r.id == handle.id && r.ownerPtr == &owner && r.owner == owner.GetLifeline()) {
            r.stopped = true;
        }
    }
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (auto& r : routines_) {
        if (r.ownerPtr == &owner && r.owner == owner.GetLifeline()) {
            r.stopped = true;
        }
    }
}

void RoutineScheduler::RunDue() {
    // Routines started by a step land at index n or later and wait for the next call.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!routines_[i].handle || routines_[i].running) {
            continue;
        }
        const auto& subject = routines_[i].handle.promise().subject;
        // The lifeline is tested first: once it is dead, ownerPtr may dangle and must not be
        // followed.
        const bool ownerGone = !routines_[i].owner->alive || routines_[i].ownerPtr->IsRemoved();
        const bool subjectGone = subject && !subject->alive;
        if (routines_[i].stopped || ownerGone || subjectGone) {
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        if (!WaitOver(routines_[i])) {
            continue;
        }
        Routine::Handle h = routines_[i].handle;
        // Clearing the finished wait releases what its condition and operation held; the step's
        // next co_await records a new one.
        h.promise().wait = WaitKind::None;
        h.promise().condition = nullptr;
        h.promise().operation = nullptr;
        routines_[i].running = true;
        h.resume();
        // routines_ may have grown (not shrunk) during the step.
        routines_[i].running = false;
        // A routine that stopped itself was only flagged, since a running frame cannot be
        // destroyed; now it is suspended.
        if (h.done() || routines_[i].stopped) {
            h.destroy();
            routines_[i].handle = {};
        } else {
            BeginWait(routines_[i]);
        }
    }
    // Erasing only after the loop keeps the indexes valid, and the survivors keep their start
    // order.
    std::erase_if(routines_, [](const Running& r) { return !r.handle; });
}

// Destroys the frames without resuming them, so it must not be called from inside a routine's
// step.
void RoutineScheduler::DestroyAll() {
    for (auto& r : routines_) {
        if (r.handle) {
            r.handle.destroy();
        }
    }
    routines_.clear();
}

}  // namespace engine
