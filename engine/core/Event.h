// A list of calls fired together (a button's click). Calls bound in content ("persistent")
// and listeners added by code at run time are kept apart; Invoke runs both, content first.
#pragma once

#include <functional>
#include <vector>

namespace engine {

class Event {
public:
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    // Removes the listeners added by code; calls bound in content stay.
    void RemoveAllListeners() { listeners_.clear(); }
    void AddPersistent(std::function<void()> call) { persistent_.push_back(std::move(call)); }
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
        for (auto& call : persistent) {
            call();
        }
        for (auto& call : listeners) {
            call();
        }
    }

private:
    std::vector<std::function<void()>> persistent_;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
