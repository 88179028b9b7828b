#include "engine/ui/InputField.h"

namespace engine {

void InputField::SetText(const std::string& value) {
    std::string next = value;
    if (characterLimit > 0 && static_cast<int>(next.size()) > characterLimit) {
        next.resize(static_cast<size_t>(characterLimit));
    }
    if (next == text) {
        return;
    }
    text = std::move(next);
    onValueChanged.Invoke();
}

void InputField::Reflect(Fields& f) {
    f.Field("text", text);
    f.Field("password", password);
    f.Field("characterLimit", characterLimit);
    f.Field("onValueChanged", onValueChanged);
}

}  // namespace engine
