// Short vibrations of the device: a tick for a merge, a buzz for a lost game. The platform's
// backend plays them where the device has a motor (a phone's browser, navigator.vibrate);
// without one they are only counted, so tests can check them. None plays while the player has
// switched them off, or asked for reduced motion (Engine::ReduceMotion, passed in). Main thread.
#pragma once

#include <array>
#include <span>

namespace engine {

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    // Vibrates, pauses, vibrates ... for these milliseconds each (navigator.vibrate's pattern).
    virtual void Vibrate(std::span<const int> pattern) = 0;
};

class Haptics {
public:
    static constexpr std::array<int, 1> kTick{18};
    static constexpr std::array<int, 3> kBuzz{70, 50, 110};

    // Borrowed; null: none (vibrations are only counted).
    void SetBackend(HapticsBackend* backend) { backend_ = backend; }
    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    // Plays the pattern unless switched off or reduceMotion.
    void Play(std::span<const int> pattern, bool reduceMotion);
    // How many patterns played since start.
    [[nodiscard]] int Played() const { return played_; }

private:
    HapticsBackend* backend_ = nullptr;
    bool enabled_ = true;
    int played_ = 0;
};

}  // namespace engine
