/*
 * Turns an image's fill method name into the enum and exposes its fields by name. The name stays
 * text and is parsed on each Method call, so a change at run time takes effect at once.
 */
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Matches the exact spelling, case included, and leaves *out untouched when nothing fits.
bool ParseFillMethod(const std::string& name, FillMethod* out) {
    static constexpr struct {
        const char* name;
        FillMethod method;
    } kNames[] = {{"None", FillMethod::None},
                  {"Horizontal", FillMethod::Horizontal},
                  {"Vertical", FillMethod::Vertical},
                  {"Radial360", FillMethod::Radial360}};
    for (const auto& n : kNames) {
        if (name == n.name) {
            *out = n.method;
            return true;
        }
    }
    return false;
}

FillMethod Image::Method() const {
    FillMethod m = FillMethod::None;
    return ParseFillMethod(fillMethod, &m) ? m : FillMethod::None;
}

// Reports a bad name here because Method falls back to None silently on every call.
void Image::OnLoad() {
    FillMethod m = FillMethod::None;
    if (!ParseFillMethod(fillMethod, &m)) {
        Log::Error("Image on \"" + GetGameObject().name + "\": unknown fillMethod \"" + fillMethod +
                   "\" (use None, Horizontal, Vertical or Radial360); drawing it whole");
    }
}

void Image::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("sprite", sprite);
    f.Field("color", color);
    f.Field("fillAmount", fillAmount);
    f.Field("fillMethod", fillMethod);
    f.Field("fillOrigin", fillOrigin);
    f.Field("fillClockwise", fillClockwise);
    f.Field("sliceBorder", sliceBorder);
}

}  // namespace engine
