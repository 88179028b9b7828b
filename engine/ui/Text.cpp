/*
 * Turns the alignment name into an anchor and lists the label's fields; a bad name is logged on
 * load and read as the centre.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

bool ParseTextAnchor(const std::string& name, TextAnchor* out) {
    // Kept in the order of TextAnchor, since the index is cast to it: "MiddleRight" is entry 5 and
    // must stay enumerator 5.
    static constexpr const char* kNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                             "MiddleLeft", "MiddleCenter", "MiddleRight",
                                             "LowerLeft",  "LowerCenter",  "LowerRight"};
    for (int i = 0; i < 9; ++i) {
        if (name == kNames[i]) {
            *out = static_cast<TextAnchor>(i);
            return true;
        }
    }
    // The caller's value is left untouched.
    return false;
}

TextAnchor Text::Anchor() const {
    TextAnchor a = TextAnchor::MiddleCenter;
    // Parsed on each call, so an alignment changed at run time counts from the next call.
    return ParseTextAnchor(alignment, &a) ? a : TextAnchor::MiddleCenter;
}

void Text::OnLoad() {
    TextAnchor a = TextAnchor::MiddleCenter;
    if (!ParseTextAnchor(alignment, &a)) {
        Log::Error("Text on \"" + GetGameObject().name + "\": unknown alignment \"" + alignment +
                   "\"; centring it");
    }
}

void Text::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("text", text);
    f.Field("fontSize", fontSize);
    f.Field("color", color);
    f.Field("alignment", alignment);
    f.Field("bold", bold);
    f.Field("wrap", wrap);
    f.Field("bestFit", bestFit);
    f.Field("minFontSize", minFontSize);
    f.Field("outlineWidth", outlineWidth);
    f.Field("outlineColor", outlineColor);
}

}  // namespace engine
