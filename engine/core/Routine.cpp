#include "engine/core/Routine.h"

#include "engine/core/Recycled.h"

namespace engine {

// Frames come from the engine's recycled blocks (engine/core/Recycled.h): a routine started
// every drop or every merge reuses the frame of one that ended.
void* Routine::promise_type::operator new(std::size_t size) {
    return recycled::Take(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) {
    recycled::Give(frame, size);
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
