#include "engine/audio/Audio.h"

namespace engine {

void Audio::PlayOneShot(const std::string& clip, float volumeScale) {
    if (muted_ || clip.empty()) {
        return;
    }
    auto it = counts_.find(clip);
    if (it == counts_.end()) {
        it = counts_.emplace(clip, 0).first;
    }
    ++it->second;
    if (backend_ != nullptr) {
        backend_->Play(clip, volume_ * volumeScale);
    }
}

int Audio::PlayedCount(std::string_view clip) const {
    auto it = counts_.find(clip);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace engine
