/*
 * Counts every pattern it accepts, then passes it to the backend if one is set.
 */
#include "engine/audio/Haptics.h"

namespace engine {

void Haptics::Play(std::span<const int> pattern, bool reduceMotion) {
    if (!enabled_ || reduceMotion || pattern.empty()) {
        return;
    }
    ++played_;
    if (backend_ != nullptr) {
        backend_->Vibrate(pattern);
    }
}

}  // namespace engine
