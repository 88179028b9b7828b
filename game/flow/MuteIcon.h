// Keeps a mute button's picture true to the sound it controls, every frame: the effects' mute
// (MuteManager::isMuted, the AudioManager's button) or the app's volume (MuteAudio's button,
// whose own flag starts over in each scene while the volume carries on). Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Image;
}

namespace grubtide {

class MuteIcon : public engine::Component {
public:
    engine::Ref<engine::Image> icon;
    std::string follows = "volume";  // "effects" or "volume"
    std::string soundSprite = "icon_sound";
    std::string mutedSprite = "icon_mute";

    void OnLoad() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

private:
    [[nodiscard]] bool Silent() const;
};

}  // namespace grubtide
