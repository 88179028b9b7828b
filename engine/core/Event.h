// A list of calls fired together (a button's click). Calls bound in content ("persistent")
// and listeners added by code at run time are kept apart; Invoke runs both, content first.
// The lists live in recycled memory (engine/core/Recycled.h): a scene load binds dozens of
// them, and each click copies its lists.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Recycled.h"
#include "engine/core/Ref.h"

namespace engine {

class Event {
public:
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    // Removes the listeners added by code; calls bound in content stay.
    void RemoveAllListeners() { listeners_.clear(); }
    // A call bound in content. With a target, the call does nothing once the target is gone
    // (the object it calls may be destroyed before the event fires).
    void AddPersistent(std::function<void()> call) {
        persistent_.push_back({std::move(call), nullptr, false});
    }
    void AddPersistent(std::function<void()> call, const Object& target) {
        persistent_.push_back({std::move(call), target.GetLifeline(), true});
    }
    // Removes every call, those bound in content too.
    void RemoveAll() {
        persistent_.clear();
        listeners_.clear();
    }
    [[nodiscard]] size_t ListenerCount() const { return listeners_.size(); }
    [[nodiscard]] size_t PersistentCount() const { return persistent_.size(); }

    // Copies first: a call may add or remove listeners.
    void Invoke() const {
        const auto persistent = persistent_;
        const auto listeners = listeners_;
        for (const Persistent& p : persistent) {
            if (!p.guarded || p.target->alive) {
                p.call();
            }
        }
        for (auto& call : listeners) {
            call();
        }
    }

private:
    struct Persistent {
        std::function<void()> call;
        std::shared_ptr<Lifeline> target;  // with guarded: the call's target
        bool guarded = false;
    };
    std::vector<Persistent, recycled::Allocator<Persistent>> persistent_;
    std::vector<std::function<void()>, recycled::Allocator<std::function<void()>>> listeners_;
};

}  // namespace engine
