// Keeps a game waiting for a player who has left: on the scene object "Away Pause" of the play
// scenes. When the player switches away, minimises the window or hides the tab (OnAway), a game
// in progress is paused, so the engine holds with the pause panel open and the player comes back
// to it and resumes from it. An ended game (end panel) or one already paused is left as it is.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class AwayPause : public engine::Component {
public:
    void OnAway(bool away) override;
};

}  // namespace grubtide
