/*
 * Connects a button to a toggle that flips isMuted and sets the global volume from it.
 */
#include "game/flow/MuteAudio.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace grubtide {

void MuteAudio::Reflect(engine::Fields& f) {
    f.Field("muteBtn", muteBtn);
    f.Field("isMuted", isMuted);
    f.Method("ToggleMute", [this] { ToggleMute(); });
}

void MuteAudio::OnStart() {
    if (muteBtn) {
        // The listener holds a Ref, not a bare this, so a click after this component has gone does
        // nothing.
        engine::Ref<MuteAudio> self(this);
        muteBtn->onClick.AddListener([self] {
            if (self) {
                self->ToggleMute();
            }
        });
    }
}

void MuteAudio::ToggleMute() {
    isMuted = !isMuted;
    GetEngine().GetAudio().SetVolume(isMuted ? 0.0f : 1.0f);
}

}  // namespace grubtide
