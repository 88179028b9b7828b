#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace engine {

bool FramePacer::Due(double nowMs, int targetFps) {
    const double period = 1000.0 / (targetFps > 0 ? targetFps : 60);
    // A quarter period at most, so a screen twice as fast as the target never runs two in a row.
    const double slack = std::min(kSlackMs, period / 4.0);
    if (nowMs < next_ - slack) {
        return false;
    }
    next_ = nowMs > next_ + period ? nowMs + period : next_ + period;
    return true;
}

}  // namespace engine
