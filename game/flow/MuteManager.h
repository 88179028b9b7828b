// Keeps the sound player's mute state across scene loads. isMuted is class-wide, so it can be
// read and toggled even before any mute manager has loaded.
#pragma once

#include "engine/core/Component.h"

namespace grubtide {

class MuteManager : public engine::Component {
public:
    static engine::Ref<MuteManager> Instance;
    static bool isMuted;

    void OnLoad() override;
};

}  // namespace grubtide
