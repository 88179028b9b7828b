/*
 * Writes the run book's daily date into the text on its own object at start, or deactivates the
 * whole object when there is no book or no daily date.
 */
#include "game/replay/DailyLabel.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/replay/RunBook.h"

namespace grubtide {

void DailyLabel::OnStart() {
    const RunBook* book = RunBook::Of(GetEngine());
    if (book == nullptr || book->Daily().empty()) {
        GetGameObject().SetActive(false);
        return;
    }
    if (auto* label = GetGameObject().GetComponent<engine::Text>()) {
        label->text = "Daily challenge " + book->Daily();
    }
}

}  // namespace grubtide
