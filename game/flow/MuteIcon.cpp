/*
 * Picks one of two sprites each frame from the live mute state, so no button has to notify it.
 * OnLoad settles which source to follow, and Silent reads it.
 */
#include "game/flow/MuteIcon.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "game/flow/MuteManager.h"

namespace grubtide {

void MuteIcon::Reflect(engine::Fields& f) {
    f.Field("icon", icon);
    f.Field("follows", follows);
    f.Field("soundSprite", soundSprite);
    f.Field("mutedSprite", mutedSprite);
}

void MuteIcon::OnLoad() {
    if (follows != "effects" && follows != "volume") {
        engine::Log::Warning("MuteIcon on \"" + GetGameObject().name + "\": follows \"" + follows +
                             "\" is neither \"effects\" nor \"volume\"; following the volume");
        // Silent treats anything but "effects" as the volume, so this only makes the field agree.
        follows = "volume";
    }
    // Sets the picture at load instead of waiting for the first frame.
    OnFrame();
}

bool MuteIcon::Silent() const {
    if (follows == "effects") {
        return MuteManager::isMuted;
    }
    return GetEngine().GetAudio().Volume() <= 0.0f;
}

void MuteIcon::OnFrame() {
    if (icon) {
        icon->sprite = Silent() ? mutedSprite : soundSprite;
    }
}

}  // namespace grubtide
