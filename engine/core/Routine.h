// Timed routines as C++20 coroutines.
//
//   Routine Blink(Ref<SpriteRenderer> s) {
//       co_await WaitSeconds{0.5};   // scaled game time: frozen while the time scale is 0
//       if (s) s->enabled = false;   // hold Refs: the object may be gone by now
//   }
//   StartRoutine(Blink(sprite));
//
// A routine is started by Component::StartRoutine, which runs its first step at once. Waits:
// WaitSeconds (scaled), WaitRealSeconds (unscaled), NextFrame, WaitUntil(condition) and
// WaitFor(operation). Keep non-trivial temporaries (strings, shared pointers, Refs) out of
// co_await expressions: GCC 12 destroys them twice; use named locals. No wait completes in the
// frame it began; waiting routines resume in the routine phase of a later frame, in the order they
// were started. A routine that did `co_await BindTo{obj}` also ends when obj is gone. Main thread
// only.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"

namespace engine {

// Something that completes later (a scene load, an asset release); poll IsDone once a frame.
struct AsyncOperation {
    bool done = false;
    float progress = 0.0f;
    [[nodiscard]] bool IsDone() const { return done; }
};
using AsyncOp = std::shared_ptr<AsyncOperation>;

struct WaitSeconds {
    double seconds = 0.0;
};
struct WaitRealSeconds {
    double seconds = 0.0;
};
struct NextFrame {};
// Waits until condition() is true, checked once a frame. The condition may capture only
// trivially destructible values (pointers, numbers): GCC 12 destroys non-trivial temporaries of
// a co_await expression twice, so this is enforced at compile time.
template <class F>
struct WaitUntil {
    F condition;
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;
// Waits until a named operation is done. Temporaries are refused for the same reason.
struct WaitFor {
    explicit WaitFor(const AsyncOp& op) : operation(&op) {}
    WaitFor(AsyncOp&&) = delete;
    const AsyncOp* operation;
};
// Does not wait: ties the routine to an object, so it ends (never resumes) once that object is
// gone. A member routine that may run on another component's behalf starts with
// `co_await BindTo{this};` so that `this` stays valid inside it.
struct BindTo {
    const Object* object = nullptr;
};

enum class WaitKind { None, Scaled, Real, Frame, Until, Operation };

class Routine {
public:
    struct promise_type {
        promise_type() = default;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
        // Frames come from per-thread free lists by size, so routines started every few frames
        // (flashes, grow-ins) stop reaching the heap once play has warmed up.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size);

        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitRealSeconds w);
        std::suspend_always await_transform(NextFrame w);
        template <class F>
        std::suspend_always await_transform(WaitUntil<F> w) {
            static_assert(std::is_trivially_destructible_v<F>,
                          "a WaitUntil condition may capture only trivially destructible values");
            wait = WaitKind::Until;
            condition = w.condition;
            return {};
        }
        std::suspend_always await_transform(WaitFor w);
        std::suspend_never await_transform(BindTo b);

        std::shared_ptr<Lifeline> subject;
        WaitKind wait = WaitKind::None;
        double duration = 0.0;  // seconds, for Scaled and Real
        double resumeAt = 0.0;  // filled in by the scheduler when the wait begins
        std::uint64_t sinceFrame = 0;
        std::function<bool()> condition;
        AsyncOp operation;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    [[nodiscard]] bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over to the scheduler.
    [[nodiscard]] Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

// Identifies one started routine; 0 is none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
