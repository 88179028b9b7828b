// A mute button for all of the app's sound: toggles the global volume between 0 and 1. Its own
// isMuted starts from the scene value in every scene, while the volume carries over.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
}

namespace grubtide {

class MuteAudio : public engine::Component {
public:
    engine::Ref<engine::Button> muteBtn;  // scene value
    bool isMuted = false;                 // scene value

    void OnStart() override;
    void Reflect(engine::Fields& f) override;

    // Inverts isMuted, then sets the global volume to 0 when muted, 1 when not.
    void ToggleMute();
};

}  // namespace grubtide
