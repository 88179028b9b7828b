// Frame time, scaled time and the time scale.
//
// Scaled time advances by the frame time times the time scale; physics steps consume scaled
// time in fixed steps of kFixedStep. Unscaled ("real") time always advances.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr double kFixedStep = 0.02;    // seconds of scaled time per physics step
    static constexpr double kMaxFrameTime = 0.1;  // longer frames are clamped (no spiral)
    // Steps and waits compare times with this slack, so that 90 frames of 1/60 s make 1.5 s.
    static constexpr double kSlack = 1e-9;

    // Frame time in scaled seconds; inside a physics step, the fixed step.
    [[nodiscard]] double DeltaTime() const { return inPhysicsStep_ ? kFixedStep : deltaTime_; }
    [[nodiscard]] double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    [[nodiscard]] double FixedDeltaTime() const { return kFixedStep; }
    [[nodiscard]] double ScaledTime() const { return scaledTime_; }
    [[nodiscard]] double RealTime() const { return realTime_; }
    [[nodiscard]] std::uint64_t FrameCount() const { return frameCount_; }
    [[nodiscard]] bool InPhysicsStep() const { return inPhysicsStep_; }

    [[nodiscard]] double TimeScale() const { return timeScale_; }
    // Negative values are treated as 0. Read before each physics step.
    void SetTimeScale(double scale) { timeScale_ = scale > 0.0 ? scale : 0.0; }

private:
    friend class Engine;
    double deltaTime_ = 0.0;
    double unscaledDeltaTime_ = 0.0;
    double scaledTime_ = 0.0;
    double realTime_ = 0.0;
    double timeScale_ = 1.0;
    double accumulator_ = 0.0;
    std::uint64_t frameCount_ = 0;
    bool inPhysicsStep_ = false;
};

}  // namespace engine
