#include "engine/core/Routine.h"

#include <array>
#include <new>

namespace engine {

namespace {

// Frames of up to kClasses * kGrain bytes are kept for reuse; larger ones go to the heap.
// Under AddressSanitizer every frame goes to the heap, so a use after free is still caught.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ROUTINE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ROUTINE_POOL 0
#endif
#endif
#ifndef ENGINE_ROUTINE_POOL
#define ENGINE_ROUTINE_POOL 1
#endif
constexpr bool kPooled = ENGINE_ROUTINE_POOL == 1;

// Set once this thread's pool is gone, so a routine that outlives it (destroyed during the
// thread's exit) goes straight to the heap. Trivially destructible: it outlives the pool.
thread_local bool framePoolGone = false;

struct FramePool {
    std::array<void*, kClasses> free{};  // each free frame's first word links to the next
    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool() {
        framePoolGone = true;
        for (void* head : free) {
            while (head != nullptr) {
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
        }
    }
};

thread_local FramePool framePool;

// The size class of a frame, or kClasses when it is not pooled.
std::size_t ClassOf(std::size_t size) {
    const std::size_t k = (size + kGrain - 1) / kGrain;
    return kPooled && !framePoolGone && k >= 1 && k <= kClasses ? k - 1 : kClasses;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t k = ClassOf(size);
    if (k == kClasses) {
        return ::operator new(size);
    }
    void*& head = framePool.free[k];
    if (head != nullptr) {
        void* frame = head;
        head = *static_cast<void**>(frame);
        return frame;
    }
    return ::operator new((k + 1) * kGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) {
    const std::size_t k = ClassOf(size);
    if (k == kClasses) {
        ::operator delete(frame);
        return;
    }
    *static_cast<void**>(frame) = framePool.free[k];
    framePool.free[k] = frame;
}

// Each awaitable records what it waits for; the engine's scheduler fills in when it began and
// checks once per frame whether it is over.
std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    wait = WaitKind::Scaled;
    duration = w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitRealSeconds w) {
    wait = WaitKind::Real;
    duration = w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame /*w*/) {
    wait = WaitKind::Frame;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitFor w) {
    wait = WaitKind::Operation;
    operation = *w.operation;
    return {};
}

std::suspend_never Routine::promise_type::await_transform(BindTo b) {
    subject = b.object != nullptr ? b.object->GetLifeline() : nullptr;
    return {};
}

}  // namespace engine
