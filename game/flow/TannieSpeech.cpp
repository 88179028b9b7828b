/*
 * Picks a random line from a list set through its fields and writes it into a text label whenever
 * TextChange is called.
 */
#include "game/flow/TannieSpeech.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace grubtide {

void TannieSpeech::Reflect(engine::Fields& f) {
    f.Field("tannieSpeech", tannieSpeech);
    f.Field("speeches", speeches);
    f.Method("TextChange", [this] { TextChange(); });
}

void TannieSpeech::OnStart() {
    if (auto* own = GetGameObject().GetComponent<engine::Text>()) {
        tannieSpeech = own;
    }
}

void TannieSpeech::TextChange() {
    if (speeches.empty()) {
        if (tannieSpeech) {
            tannieSpeech->text.clear();
        }
        return;
    }
    // The upper bound is exclusive: three lines give an index of 0 to 2, always valid below.
    random = GetEngine().GetRandom().Range(0, static_cast<int>(speeches.size()));
    if (tannieSpeech) {
        tannieSpeech->text = speeches[static_cast<size_t>(random)];
    }
}

}  // namespace grubtide
