// A sound player on an object: plays clips once, overlapping, through the engine's Audio.
// A muted source plays nothing; the engine-wide mute and volume apply on top.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"

namespace engine {

class AudioSource : public Component {
public:
    bool mute = false;
    float volume = 1.0f;

    void PlayOneShot(const std::string& clip);
    void Reflect(Fields& f) override;
};

}  // namespace engine
