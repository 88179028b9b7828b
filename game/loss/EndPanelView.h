// What the end panel shows beside the lose boundary's own labels: the run's score, large; a
// "New best!" badge with the boundary's "New High Score:" label when this game over beat the
// best stored before it (Bounds::EndedWithNewBest; the label itself stays written for the rest
// of a continued run, so it is hidden, not cleared, when a later game over only equals it); a
// "Best" caption beside the stored best otherwise; and, by game mode, the controls that belong to
// it (hearts mode: the heart-priced continue, the hearts count and the ad choices; free mode: the
// free continue). The short-ad choice greys out once it has paid its hearts for this run, as
// it then does nothing. Sits on the end panel, so it looks again every time the panel shows.
//
// The boundary writes its labels after it shows the panel, so the badge and the score follow
// every frame while the panel is up. With a server that verifies runs, a note says what the
// boards rank: the score of the run's first end panel; after a continue, that the game went on
// unranked and which score stands. On load the best label gets the scene's stored high score:
// the boundary leaves it as it was in hearts mode when no record falls, and it must not read
// "-" there while the top bar shows the real best. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace grubtide {

class Bounds;
class Score;

class EndPanelView : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> heartsModeOnly;  // shown only in hearts mode
    std::vector<engine::Ref<engine::GameObject>> freeModeOnly;    // shown only in free mode
    engine::Ref<engine::Text> runScore;                           // the run's score
    engine::Ref<engine::Text> newHighScore;                       // the boundary's label, read only
    engine::Ref<engine::Text> best;           // the boundary's best label, filled on load
    engine::Ref<engine::GameObject> newBest;  // the badge
    engine::Ref<engine::GameObject> bestCaption;
    engine::Ref<engine::Button> watchAd;                 // the watch-ad button, greyed when spent
    std::vector<engine::Ref<engine::Text>> rankedNotes;  // what the boards rank, one per mode

    // The note for a run that has been continued `continues` times and whose first end panel
    // showed `rankedScore`.
    [[nodiscard]] static std::string RankedNote(int continues, std::int64_t rankedScore);

    void OnLoad() override;
    void OnEnable() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

private:
    void ShowMode();
    void Refresh();

    engine::Ref<Score> score_;
    engine::Ref<Bounds> bounds_;
};

}  // namespace grubtide
