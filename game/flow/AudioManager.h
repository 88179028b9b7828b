// The game's sound player on "AudioManager": effects are played once on audioSource. Its mute
// button toggles the mute state shared across scenes through MuteManager.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class AudioSource;
class Button;
}  // namespace engine

namespace grubtide {

class AudioManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioSource;
    std::string munch = "munch";
    std::string drop = "drop";
    std::string explosion = "explosion";
    engine::Ref<engine::Button> muteBtn;

    void OnLoad() override;
    void OnStart() override;
    void Reflect(engine::Fields& f) override;

    [[nodiscard]] bool Mute() const { return mute_; }

private:
    void ToggleMute();
    bool mute_ = false;
};

}  // namespace grubtide
